#include "DatePicker.h"

#include "FullWidthDigits.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Typing a date part by part, year-month-day: the digits of a part fill it, and Tab, - or / go on
// to the next part. A part that its digits filled moves on by itself (Qt's box does that), so the
// Tab or dash a user types after it is the move already made: without this, 2026 Tab 12 Tab 28 put
// 12 into the day and 28 into the next field.
class PartTyping : public QObject {
public:
    explicit PartTyping(QDateEdit *box)
        : QObject(box)
        , m_box(box)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            m_movedOn = false;
            break;
        case QEvent::MouseButtonRelease:
            if (!m_inside && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // A click puts the cursor into a part; the part is selected, so that digits typed
                // replace it. Qt's box left the cursor between its digits, where a digit makes a
                // number the part cannot hold, and the box dropped every digit typed.
                m_inside = true;
                QCoreApplication::sendEvent(watched, event);
                m_inside = false;
                m_box->setSelectedSection(m_box->sectionAt(m_box->currentSectionIndex()));
                return true;
            }
            break;
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent *>(event));
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool keyPress(QObject *watched, QKeyEvent *key)
    {
        if (m_inside)
            return false;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const QString text = key->text();
        const bool digit = modifiers == Qt::NoModifier && text.size() == 1 && text.at(0).isDigit();
        const bool dash = modifiers == Qt::NoModifier && (text == QLatin1String("-") || text == QLatin1String("/"));
        const bool tab = key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier;
        if (digit) {
            // The box takes the digit; whether that filled the part shows in where it is now.
            const int before = m_box->currentSectionIndex();
            m_inside = true;
            QCoreApplication::sendEvent(watched, key);
            m_inside = false;
            m_movedOn = m_box->currentSectionIndex() != before;
            return true;
        }
        if ((tab || dash) && m_movedOn) {
            m_movedOn = false;
            return true;
        }
        m_movedOn = false;
        if (dash) {
            const int next = m_box->currentSectionIndex() + 1;
            if (next < m_box->sectionCount()) {
                // Leaving the part lets the box read what it holds, as Tab does.
                m_box->setCurrentSectionIndex(next);
                m_box->setSelectedSection(m_box->currentSection());
            }
            return true;
        }
        // Tab goes on to the next part, and from the last part to the next field, as the box does.
        return false;
    }

    QDateEdit *m_box;
    bool m_movedOn = false; // the last digit filled its part, and the box moved on to the next
    bool m_inside = false; // the filter hands a key to the box
};

}

namespace DatePicker {

void setUp(QDateEdit *edit)
{
    edit->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *typing = new PartTyping(edit);
    edit->installEventFilter(typing);
    // The clicks go to the box's text.
    if (auto *text = edit->findChild<QLineEdit *>())
        text->installEventFilter(typing);
    // Installed last, so it sees a key first: a full-width digit reaches the part typing as a digit.
    FullWidthDigits::install(edit);
}

} // namespace DatePicker
