/*
 * Checks the conversion between QDate and date text in both directions. Qt Test runs a test slot
 * once for each row of the slot named like it with _data added, so the rows hold the cases and the
 * test slots only the comparisons. Rendering is held to exact strings, parsing to a date or an
 * invalid date, and a last pair feeds rendered text back into the parser. The tests share no
 * state, so their order does not matter.
 */
#include "DateText.h"

#include <QtTest>

class DateTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renderings_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("monthText");
        QTest::addColumn<QString>("weekdayText");
        // March tells the two forms apart: padded to 03 in the date text, a bare 3 in the month
        // text.
        QTest::newRow("single-digit month and day, Saturday")
            << QDate(2015, 3, 7) << QStringLiteral("2015-03-07") << QStringLiteral("3月份") << QStringLiteral("周六");
        // QDate counts weekdays from 1 for Monday to 7 for Sunday, so this row and the next take
        // both ends.
        QTest::newRow("Sunday") << QDate(2015, 3, 8) << QStringLiteral("2015-03-08") << QStringLiteral("3月份")
                                << QStringLiteral("周日");
        QTest::newRow("Monday, December") << QDate(2015, 12, 28) << QStringLiteral("2015-12-28")
                                          << QStringLiteral("12月份") << QStringLiteral("周一");
        QTest::newRow("leap day, Tuesday")
            << QDate(2000, 2, 29) << QStringLiteral("2000-02-29") << QStringLiteral("2月份") << QStringLiteral("周二");
        QTest::newRow("first day of the date boxes")
            << QDate(100, 1, 1) << QStringLiteral("100-01-01") << QStringLiteral("1月份") << QStringLiteral("周五");
        QTest::newRow("first four-digit year")
            << QDate(1000, 10, 5) << QStringLiteral("1000-10-05") << QStringLiteral("10月份") << QStringLiteral("周日");
        QTest::newRow("last day of the date boxes") << QDate(9999, 12, 31) << QStringLiteral("9999-12-31")
                                                    << QStringLiteral("12月份") << QStringLiteral("周五");
        // QString compares null and empty as equal, so this row asks for no text, not for a null
        // string.
        QTest::newRow("no date") << QDate() << QString() << QString() << QString();
    }

    void renderings()
    {
        QFETCH(QDate, date);
        QTEST(DateText::dateText(date), "dateText");
        QTEST(DateText::monthText(date), "monthText");
        QTEST(DateText::weekdayText(date), "weekdayText");
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        const QDate d(2015, 3, 7);
        QTest::newRow("date text") << QStringLiteral("2015-03-07") << d;
        QTest::newRow("short month and day") << QStringLiteral("2015-3-7") << d;
        QTest::newRow("slashes") << QStringLiteral("2015/3/7") << d;
        QTest::newRow("dots") << QStringLiteral("2015.03.07") << d;
        QTest::newRow("chinese") << QStringLiteral("2015年3月7日") << d;
        // A time after a space or a T is dropped, while the stray x of "trailing junk" makes the
        // whole text no date.
        QTest::newRow("with time") << QStringLiteral("2015-03-07 14:30:00") << d;
        QTest::newRow("slashes with time") << QStringLiteral("2015/3/7 9:05") << d;
        QTest::newRow("iso time") << QStringLiteral("2015-03-07T08:00") << d;
        QTest::newRow("surrounding spaces") << QStringLiteral(" 2015-03-07 ") << d;
        // Invalid QDates compare equal, so QDate() as the expected value means the text must be
        // refused.
        QTest::newRow("empty") << QString() << QDate();
        QTest::newRow("words") << QStringLiteral("明天") << QDate();
        // Well formed but not in the calendar: it must not roll over to 2 March.
        QTest::newRow("no such day") << QStringLiteral("2015-02-30") << QDate();
        QTest::newRow("month 13") << QStringLiteral("2015-13-01") << QDate();
        QTest::newRow("two-digit year") << QStringLiteral("15-03-07") << QDate();
        QTest::newRow("trailing junk") << QStringLiteral("2015-03-07x") << QDate();
        QTest::newRow("missing day") << QStringLiteral("2015-03") << QDate();
        // The record editor takes dates from the year 100 on; date text writes their year as it is.
        QTest::newRow("three-digit year") << QStringLiteral("999-3-7") << QDate(999, 3, 7);
        // The value of the year decides, not its digits: 0999 reads as 999, 0099 below is refused.
        QTest::newRow("four digits with a leading zero") << QStringLiteral("0999-03-07") << QDate(999, 3, 7);
        // Found by fuzz_date_text: it read as the year 15, whose date text 15-02-07 reads as no date.
        QTest::newRow("year below 100") << QStringLiteral("0015.2.7") << QDate();
        QTest::newRow("year below 100, stored form") << QStringLiteral("0099-01-01") << QDate();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QCOMPARE(DateText::parse(text), expected);
        // The overload for UTF-8 must agree with the one for QString. Its length is in bytes:
        // 2015年3月7日 has 9 characters but 15 bytes.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(DateText::parse(utf8.constData(), utf8.size()), expected);
    }

    // What the editor stores the list reads back: the ends of the date boxes' range and the years
    // where date text changes its number of digits.
    void dateTextReadsBack_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("first day of the range") << QDate(100, 1, 1);
        QTest::newRow("last day before 1000") << QDate(999, 12, 31);
        QTest::newRow("first day of 1000") << QDate(1000, 1, 1);
        // Qt's date editors start in 1752 unless told otherwise; QDate itself goes further back.
        QTest::newRow("before 1752") << QDate(1700, 1, 2);
        QTest::newRow("last day of the range") << QDate(9999, 12, 31);
    }

    void dateTextReadsBack()
    {
        QFETCH(QDate, date);
        const QString text = DateText::dateText(date);
        // The text itself is not compared here, only that both overloads return the date it came
        // from.
        QCOMPARE(DateText::parse(text), date);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(DateText::parse(utf8.constData(), utf8.size()), date);
    }
};

QTEST_GUILESS_MAIN(DateTextTest)
#include "DateTextTest.moc"
