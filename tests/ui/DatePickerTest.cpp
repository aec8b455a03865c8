#include "DatePicker.h"
#include "Controls.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Dates typed into the program's date boxes as a user types them: year, month and day, each part
// ended by its digits, by Tab or by - and /, and Tab leaving the box after the day.
namespace {
// Types text key by key; a character QTest has no key for (a full-width digit of an input method)
// comes as a key of no code with its text, as a keyboard sends it.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
}

class DatePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // keys: what is typed after the box takes the focus ("Tab", "Backtab", or text typed as it
    // stands); date: the date the box holds afterwards; after: true when the focus went on to the
    // next field.
    void typedDates_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("after");
        QTest::newRow("parts ended by Tab")
            << QStringList { "2026", "Tab", "12", "Tab", "28" } << QDate(2026, 12, 28) << false;
        QTest::newRow("then Tab leaves") << QStringList { "2026", "Tab", "12", "Tab", "28", "Tab" }
                                         << QDate(2026, 12, 28) << true;
        QTest::newRow("digits alone") << QStringList { "20261228" } << QDate(2026, 12, 28) << false;
        QTest::newRow("short parts ended by Tab")
            << QStringList { "2026", "Tab", "3", "Tab", "5" } << QDate(2026, 3, 5) << false;
        QTest::newRow("dashes") << QStringList { "2026-3-5" } << QDate(2026, 3, 5) << false;
        QTest::newRow("dashes after full parts") << QStringList { "2026-12-28" } << QDate(2026, 12, 28) << false;
        QTest::newRow("slashes") << QStringList { "2026/3/5" } << QDate(2026, 3, 5) << false;
        QTest::newRow("full-width digits")
            << QStringList { "２０２６", "Tab", "１２", "Tab", "２８" } << QDate(2026, 12, 28) << false;
        QTest::newRow("Tab through without typing") << QStringList { "Tab", "Tab", "Tab" } << QDate(2027, 1, 4) << true;
        QTest::newRow("Shift+Tab back to the month")
            << QStringList { "2026", "Tab", "12", "Backtab", "09" } << QDate(2026, 9, 4) << false;
    }

    void typedDates()
    {
        QFETCH(QStringList, keys);
        QFETCH(QDate, date);
        QFETCH(bool, after);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QDateEdit *box = Controls::dateBox(&window, "日期框1", 0, 0);
        box->setDate(QDate(2027, 1, 4));
        auto *next = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([box] { return box->hasFocus(); }));
        for (const QString &key : keys) {
            QWidget *focus = QApplication::focusWidget();
            if (key == QStringLiteral("Tab"))
                QTest::keyClick(focus, Qt::Key_Tab);
            else if (key == QStringLiteral("Backtab"))
                QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
            else
                typeText(focus, key);
        }
        // The box reads what was typed once the focus leaves it.
        if (!after)
            next->setFocus(Qt::OtherFocusReason);
        else
            QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(box->date(), date);
        QVERIFY(next->text().isEmpty());
    }

    // A click on a part of the box and digits change that part.
    void clickAndDigits_data()
    {
        QTest::addColumn<int>("part"); // 0 year, 1 month, 2 day
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QDate>("date");
        QTest::newRow("year") << 0 << "2019" << QDate(2019, 1, 4);
        QTest::newRow("month") << 1 << "11" << QDate(2027, 11, 4);
        QTest::newRow("day") << 2 << "15" << QDate(2027, 1, 15);
    }

    void clickAndDigits()
    {
        QFETCH(int, part);
        QFETCH(QString, digits);
        QFETCH(QDate, date);
        QWidget window;
        QDateEdit *box = Controls::dateBox(&window, "日期框1", 10, 10);
        box->setDate(QDate(2027, 1, 4));
        auto *next = new QLineEdit(&window);
        next->move(10, 40);
        window.resize(200, 80);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        next->setFocus();
        auto *text = box->findChild<QLineEdit *>();
        QVERIFY(text);
        // The parts of "2027-01-04" lie at characters 0-3, 5-6 and 8-9.
        const int character = part == 0 ? 2 : part == 1 ? 6 : 9;
        const QFontMetrics metrics(text->font());
        const QRect inner = text->rect();
        const int x = inner.left() + 2 + metrics.horizontalAdvance(QStringLiteral("2027-01-04").left(character))
            - metrics.horizontalAdvance(QLatin1Char('0')) / 2;
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, inner.center().y()));
        QVERIFY(box->hasFocus());
        typeText(QApplication::focusWidget(), digits);
        next->setFocus();
        QCOMPARE(box->date(), date);
    }
};

QTEST_MAIN(DatePickerTest)
#include "DatePickerTest.moc"
