/*
 * Checks the calendar arithmetic of ReportPeriod with fixed dates and no database. Each row of
 * periods_data gives a kind, the day taken as today and, for a free range, its two ends, followed
 * by the four days expected. periods builds the period with of, then asks that result for its
 * previous one, so a wrong period usually shows before its predecessor is looked at.
 */
#include "ReportPeriod.h"

#include <QTest>

using Kind = ReportPeriod::Kind;
Q_DECLARE_METATYPE(ReportPeriod::Kind)

// The periods of the report by their first and last day, and the period before each.
class ReportPeriodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periods_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("previousFirst");
        QTest::addColumn<QDate>("previousLast");
        const QDate none;
        const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
        // 2024-03-04 is a Monday, 2024-03-10 a Sunday.
        QTest::newRow("this week on a Monday") << Kind::ThisWeek << d(2024, 3, 4) << none << none << d(2024, 3, 4)
                                               << d(2024, 3, 10) << d(2024, 2, 26) << d(2024, 3, 3);
        QTest::newRow("this week on a Sunday") << Kind::ThisWeek << d(2024, 3, 10) << none << none << d(2024, 3, 4)
                                               << d(2024, 3, 10) << d(2024, 2, 26) << d(2024, 3, 3);
        // 2025-01-01 is a Wednesday, so its week began on Monday 30 December and lies in two
        // years.
        QTest::newRow("this week across the new year")
            << Kind::ThisWeek << d(2025, 1, 1) << none << none << d(2024, 12, 30) << d(2025, 1, 5) << d(2024, 12, 23)
            << d(2024, 12, 29);
        // Sunday 10 March still belongs to the week from 4 March, so last week starts on 26
        // February and not on 4 March.
        QTest::newRow("last week") << Kind::LastWeek << d(2024, 3, 10) << none << none << d(2024, 2, 26)
                                   << d(2024, 3, 3) << d(2024, 2, 19) << d(2024, 2, 25);
        QTest::newRow("this month: February of a leap year")
            << Kind::ThisMonth << d(2024, 2, 15) << none << none << d(2024, 2, 1) << d(2024, 2, 29) << d(2024, 1, 1)
            << d(2024, 1, 31);
        // The previous period is the whole month before, 29 days beside 31, and not the 31 days
        // before 1 March.
        QTest::newRow("this month: March, beside the leap February")
            << Kind::ThisMonth << d(2024, 3, 31) << none << none << d(2024, 3, 1) << d(2024, 3, 31) << d(2024, 2, 1)
            << d(2024, 2, 29);
        QTest::newRow("last month in January") << Kind::LastMonth << d(2024, 1, 10) << none << none << d(2023, 12, 1)
                                               << d(2023, 12, 31) << d(2023, 11, 1) << d(2023, 11, 30);
        QTest::newRow("this quarter") << Kind::ThisQuarter << d(2024, 5, 20) << none << none << d(2024, 4, 1)
                                      << d(2024, 6, 30) << d(2024, 1, 1) << d(2024, 3, 31);
        // The quarter before the first is the last one of the year before.
        QTest::newRow("this quarter in January") << Kind::ThisQuarter << d(2024, 1, 1) << none << none << d(2024, 1, 1)
                                                 << d(2024, 3, 31) << d(2023, 10, 1) << d(2023, 12, 31);
        QTest::newRow("this year") << Kind::ThisYear << d(2024, 12, 31) << none << none << d(2024, 1, 1)
                                   << d(2024, 12, 31) << d(2023, 1, 1) << d(2023, 12, 31);
        QTest::newRow("last year") << Kind::LastYear << d(2024, 1, 1) << none << none << d(2023, 1, 1)
                                   << d(2023, 12, 31) << d(2022, 1, 1) << d(2022, 12, 31);
        // Today lies years away to show that a free range takes no notice of it. One day is set
        // beside the one day before it.
        QTest::newRow("a free range of one day")
            << Kind::Free << d(2030, 1, 1) << d(2024, 2, 29) << d(2024, 2, 29) << d(2024, 2, 29) << d(2024, 2, 29)
            << d(2024, 2, 28) << d(2024, 2, 28);
        // The two ends are put in order first. 1 to 10 March is ten days, so the previous period
        // is the ten days up to 29 February.
        QTest::newRow("a free range whose end is before its start")
            << Kind::Free << d(2030, 1, 1) << d(2024, 3, 10) << d(2024, 3, 1) << d(2024, 3, 1) << d(2024, 3, 10)
            << d(2024, 2, 20) << d(2024, 2, 29);
        // Whole months step back by months, not by days: two months before 1 March is 1 January,
        // while the range's 61 days would lead to 31 December 2023.
        QTest::newRow("a free range of whole months")
            << Kind::Free << d(2030, 1, 1) << d(2024, 3, 1) << d(2024, 4, 30) << d(2024, 3, 1) << d(2024, 4, 30)
            << d(2024, 1, 1) << d(2024, 2, 29);
    }
    void periods()
    {
        QFETCH(Kind, kind);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, previousFirst);
        QFETCH(QDate, previousLast);
        const ReportPeriod period = ReportPeriod::of(kind, today, from, to);
        QCOMPARE(period.first, first);
        QCOMPARE(period.last, last);
        // The kind is passed again because the dates alone do not tell which step back applies.
        const ReportPeriod previous = period.previous(kind);
        QCOMPARE(previous.first, previousFirst);
        QCOMPARE(previous.last, previousLast);
    }
};

QTEST_GUILESS_MAIN(ReportPeriodTest)
#include "ReportPeriodTest.moc"
