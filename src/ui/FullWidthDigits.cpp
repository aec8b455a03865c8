#include "FullWidthDigits.h"

#include "TypedText.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

void FullWidthDigits::install(QWidget *box)
{
    box->installEventFilter(new FullWidthDigits(box));
}

bool FullWidthDigits::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = TypedText::halfWidthDigits(key->text());
        if (text != key->text()) {
            // The same key as the plain digit would be, so that the box reads it as typed.
            const int code
                = text.size() == 1 && text.at(0).isDigit() ? Qt::Key_0 + (text.at(0).unicode() - u'0') : key->key();
            QKeyEvent digit(QEvent::KeyPress, code, key->modifiers(), text, key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(watched, &digit);
            return true;
        }
    } else if (event->type() == QEvent::InputMethod) {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        const QString text = TypedText::halfWidthDigits(input->commitString());
        if (text != input->commitString()) {
            QInputMethodEvent digits(input->preeditString(), input->attributes());
            digits.setCommitString(text, input->replacementStart(), input->replacementLength());
            QCoreApplication::sendEvent(watched, &digits);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
