#include "WindowKeys.h"

#include <QKeyEvent>
#include <QWidget>

WindowKeys::WindowKeys(QObject *parent, const QList<QKeySequence> &keys)
    : QObject(parent)
    , m_keys(keys)
{
}

void WindowKeys::letThrough(QWidget *field, const QList<QKeySequence> &keys)
{
    auto *filter = new WindowKeys(field, keys);
    field->installEventFilter(filter);
    for (QWidget *inner : field->findChildren<QWidget *>())
        inner->installEventFilter(filter);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        if (m_keys.contains(pressed)) {
            // Not taken by the field: the window's shortcut runs.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
