/*
 * Checks the yes and no counts that ChartCounts reads from a store, by month of a year and by
 * range of days. Each test fills a fresh TestDatabase with records whose dates and flags differ in
 * form, asks for one measure at a time and compares the result with counts worked out by hand. A
 * result is tested before it is dereferenced, because an empty one means that the query failed,
 * whereas a period without records gives a result full of zeros. The fixtures and the expected
 * values depend on each other, so a record added to one changes the other.
 */
#include "ChartCounts.h"
#include "StoredDateForms.h"
#include "TestDatabase.h"

#include <QTest>

using Months = QList<int>;

// The measures are used as column types in the data functions, which needs them known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(MonthlyMeasure)
Q_DECLARE_METATYPE(ChartCounts::RangeMeasure)

// The counts behind the pie charts, read from a small store without any window.
class ChartCountsTest : public QObject {
    Q_OBJECT

private slots:
    void monthlyMeasures_data();
    void monthlyMeasures();
    void yearWithoutRecords();
    void rangeEdgesAndMeasures_data();
    void rangeEdgesAndMeasures();
    void rangeReadsEveryStoredForm_data();
    void rangeReadsEveryStoredForm();
    void queryThatCannotRun();
    void flagsStoredByOtherToolsCount();

private:
    // Turns the fixed array into the list type of the expected column, so that QCOMPARE has the
    // same type on both sides.
    static Months months(const std::array<int, 12> &counts) { return Months(counts.begin(), counts.end()); }
};

namespace {

// Records of 2015 with every kind of flag (是, 否, empty, NULL) and dates in the forms users stored,
// beside records of the neighbouring years.
void fillYear(TestDatabase &store)
{
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    // An empty string that is not null, unlike the default-constructed one below. The two stand
    // for an empty flag and a missing one, and swapping them would lose one of the cases.
    const QString empty = QStringLiteral("");
    const QString null;
    // Only the date and the two flags vary between records; arrived comes before followed, with an
    // unused field between them.
    const auto add = [&](const char *date, const QString &arrived, const QString &followed) {
        store.insert(
            { QString::fromUtf8(date), QStringLiteral("远帆科技"), QStringLiteral("小李"), QStringLiteral("张伟"),
                QStringLiteral("13800000000"), QStringLiteral("刘经理"), arrived, QString(), followed });
    };
    add("2015-01-10", yes, yes);
    add("2015-01-20", no, null);
    add("2015/3/7", null, empty);
    add("2015年3月9日", empty, yes);
    add("2015-03-31 08:30", yes, no);
    add("2015-12-31", no, no);
    // The leading space is deliberate: this record must still count for December, which therefore
    // expects 2 in all.
    add(" 2015-12-01", yes, null);
    // The neighbouring years lie one day outside 2015 on either side, so a year boundary that is
    // off by a day shows up in January or December.
    add("2014-12-31", yes, yes);
    add("2016-01-01", yes, null);
    // Not a date, so it belongs to no month. Its flags are both yes, so counting it anywhere would
    // raise a total.
    add("明天", yes, yes);
}

// Builds twelve counts from pairs of month and count, with months numbered from 1 and unnamed
// months left at 0. For example { 3, 2 } puts 2 at index 2. A month outside 1 to 12 would index
// past the list.
Months only(std::initializer_list<std::pair<int, int>> monthCounts)
{
    Months counts(12, 0);
    for (const auto &[month, count] : monthCounts)
        counts[month - 1] = count;
    return counts;
}

}

void ChartCountsTest::monthlyMeasures_data()
{
    QTest::addColumn<MonthlyMeasure>("measure");
    QTest::addColumn<Months>("expected");

    // Yes and no together make up the whole: March has 3 records, 1 arrived and 2 not, and the
    // same split holds for the follow-up flag.
    QTest::newRow("all") << MonthlyMeasure::All << only({ { 1, 2 }, { 3, 3 }, { 12, 2 } });
    QTest::newRow("arrived") << MonthlyMeasure::Arrived << only({ { 1, 1 }, { 3, 1 }, { 12, 1 } });
    // Empty and NULL flags are no.
    QTest::newRow("not arrived") << MonthlyMeasure::NotArrived << only({ { 1, 1 }, { 3, 2 }, { 12, 1 } });
    // December is left out because its two records hold 否 and NULL here, and both turn up under
    // the opposite measure below.
    QTest::newRow("followed up") << MonthlyMeasure::FollowedUp << only({ { 1, 1 }, { 3, 1 } });
    QTest::newRow("not followed up") << MonthlyMeasure::NotFollowedUp << only({ { 1, 1 }, { 3, 2 }, { 12, 2 } });
}

void ChartCountsTest::monthlyMeasures()
{
    QFETCH(MonthlyMeasure, measure);
    QFETCH(Months, expected);

    TestDatabase store;
    fillYear(store);
    const auto counts = ChartCounts::monthly(store.records(), 2015, measure);
    QVERIFY(counts);
    QCOMPARE(months(*counts), expected);
}

// Zeros are an answer, not a failure, both for a year that no record falls in and for a table
// without records.
void ChartCountsTest::yearWithoutRecords()
{
    TestDatabase store;
    fillYear(store);
    const auto counts = ChartCounts::monthly(store.records(), 2030, MonthlyMeasure::All);
    QVERIFY(counts);
    QCOMPARE(months(*counts), Months(12, 0));

    TestDatabase empty;
    const auto none = ChartCounts::monthly(empty.records(), 2015, MonthlyMeasure::Arrived);
    QVERIFY(none);
    QCOMPARE(months(*none), Months(12, 0));
}

void ChartCountsTest::rangeEdgesAndMeasures_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<ChartCounts::RangeMeasure>("measure");
    QTest::addColumn<QString>("yesName");
    QTest::addColumn<QString>("noName");
    QTest::addColumn<int>("yes");
    QTest::addColumn<int>("no");

    const auto arrived = ChartCounts::RangeMeasure::Arrived;
    const auto followed = ChartCounts::RangeMeasure::FollowedUp;
    const QDate first(2015, 3, 1);
    const QDate last(2015, 3, 10);
    // Inside: 03-01 (是, NULL), 03-10 18:00 (empty, 是), 03-10 (NULL, 否). Outside: 02-28 and 03-11.
    QTest::newRow("arrived, both ends in") << first << last << arrived << "已到岗"
                                           << "未到岗" << 1 << 2;
    // The same three records as above split differently: only the one at 18:00 was followed up,
    // while NULL and 否 make the 2.
    QTest::newRow("followed up, both ends in") << first << last << followed << "已跟踪"
                                               << "未跟踪" << 1 << 2;
    QTest::newRow("the first day alone") << first << first << arrived << "已到岗"
                                         << "未到岗" << 1 << 0;
    // Both records of 03-10 count, the one at 18:00 too: a time of day must not push a record past
    // the end of the last day.
    QTest::newRow("the last day alone") << last << last << followed << "已跟踪"
                                        << "未跟踪" << 1 << 1;
    // Shows that the record of 03-11 is there to be found, so its absence from the ranges above is
    // due to their end and not to its form.
    QTest::newRow("the day after alone") << last.addDays(1) << last.addDays(1) << arrived << "已到岗"
                                         << "未到岗" << 0 << 1;
    // The names are expected even where both counts are 0, so they come from the measure and not
    // from the records.
    QTest::newRow("no records, arrived") << QDate(2016, 1, 1) << QDate(2016, 1, 31) << arrived << "已到岗"
                                         << "未到岗" << 0 << 0;
    QTest::newRow("no records, followed up") << QDate(2016, 1, 1) << QDate(2016, 1, 31) << followed << "已跟踪"
                                             << "未跟踪" << 0 << 0;
    // A reversed range is empty: it neither fails nor has its ends swapped.
    QTest::newRow("first day after the last") << last << first << arrived << "已到岗"
                                              << "未到岗" << 0 << 0;
}

void ChartCountsTest::rangeEdgesAndMeasures()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(ChartCounts::RangeMeasure, measure);

    TestDatabase store;
    const auto add = [&](const char *date, const QString &arrived, const QString &followed) {
        store.insert({ QString::fromUtf8(date), QString(), QString(), QStringLiteral("王芳"), QString(), QString(),
            arrived, QString(), followed });
    };
    add("2015-02-28", QStringLiteral("是"), QStringLiteral("是"));
    add("2015-03-01", QStringLiteral("是"), QString());
    add("2015-03-10 18:00", QStringLiteral(""), QStringLiteral("是"));
    add("2015-03-10", QString(), QStringLiteral("否"));
    add("2015-03-11", QStringLiteral("否"), QStringLiteral("是"));

    const auto range = ChartCounts::range(store.records(), first, last, measure);
    QVERIFY(range);
    QTEST(range->yesName, "yesName");
    QTEST(range->noName, "noName");
    QTEST(range->yes, "yes");
    QTEST(range->no, "no");
}

void ChartCountsTest::rangeReadsEveryStoredForm_data()
{
    // The rows come from the shared helper, which has to supply the columns fetched below: first,
    // last and the names of the forms that lie in the range.
    StoredDateForms::addRanges();
}

void ChartCountsTest::rangeReadsEveryStoredForm()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, names);
    // One record at a time, so that a record counted wrongly never hides behind another missed.
    TestDatabase store;
    for (const QString &name : StoredDateForms::names()) {
        // Emptied on each pass, so the counts below can only come from the form stored next.
        QVERIFY(store.execute(QStringLiteral("delete from main_qzpt_com")));
        StoredDateForms::store(store, name);
        const auto range = ChartCounts::range(store.records(), first, last, ChartCounts::RangeMeasure::Arrived);
        QVERIFY(range);
        // The expected total is 1 for a form listed in the row and 0 for any other. The name is
        // printed on failure, since one row goes through all the forms.
        QVERIFY2(range->yes + range->no == int(names.contains(name)), qPrintable(name));
        QCOMPARE(range->no, 0);
    }
}

// A query that fails must give an empty result, which callers can tell from the zeros of an empty
// period.
void ChartCountsTest::queryThatCannotRun()
{
    TestDatabase store;
    QVERIFY(store.dropTable());
    QVERIFY(!ChartCounts::monthly(store.records(), 2015, MonthlyMeasure::All));
    QVERIFY(!ChartCounts::range(
        store.records(), QDate(2015, 1, 1), QDate(2015, 1, 31), ChartCounts::RangeMeasure::Arrived));

    // A store that nothing here has opened or filled, as a second way to fail beside the dropped
    // table.
    TestFile closed;
    QVERIFY(!ChartCounts::monthly(closed, 2015, MonthlyMeasure::Arrived));
}

void ChartCountsTest::flagsStoredByOtherToolsCount()
{
    // 是 as this program stores it, as GBK text and as a GBK BLOB from an older tool, all count as
    // yes; 否, a GBK 否 and NULL as no.
    SKIP_ON_SERVER("values stored as GBK bytes are the file's: a server's text is UTF-8 alone");
    TestDatabase store;
    const QByteArray gbkYes("\xCA\xC7");
    const QByteArray gbkNo("\xB7\xF1");
    // Both flag columns take the same %1, and arg replaces every occurrence of it, so each record
    // binds three values: its letter and the flag twice. The date is part of the text and puts all
    // the records in April 2015.
    const QString insert
        = QStringLiteral("insert into main_qzpt_com (addtime,yps,yndg,yngs) values('2015-04-02',?,%1,%1)");
    QVERIFY(store.execute(
        insert.arg(QStringLiteral("?")), { QStringLiteral("a"), QStringLiteral("是"), QStringLiteral("是") }));
    QVERIFY(store.execute(insert.arg(QStringLiteral("?")), { QStringLiteral("b"), gbkYes, gbkYes }));
    QVERIFY(store.execute(insert.arg(QStringLiteral("cast(? as blob)")), { QStringLiteral("c"), gbkYes, gbkYes }));
    QVERIFY(store.execute(insert.arg(QStringLiteral("?")), { QStringLiteral("d"), gbkNo, gbkNo }));
    QVERIFY(store.execute(insert.arg(QStringLiteral("?")), { QStringLiteral("e"), QVariant(), QVariant() }));

    // The first three records are yes and the last two no in both columns, so each pair of
    // opposite measures adds up to the 5 records stored.
    for (const auto &[measure, count] :
        { std::pair { MonthlyMeasure::Arrived, 3 }, std::pair { MonthlyMeasure::NotArrived, 2 },
            std::pair { MonthlyMeasure::FollowedUp, 3 }, std::pair { MonthlyMeasure::NotFollowedUp, 2 } }) {
        const auto monthly = ChartCounts::monthly(store.records(), 2015, measure);
        QVERIFY(monthly);
        QCOMPARE(months(*monthly), only({ { 4, count } }));
    }
    // Goes through the measures that ChartCounts itself lists, so one added there is tested here
    // too and has to give the same 3 and 2.
    for (const ChartCounts::RangeMeasure measure : ChartCounts::rangeMeasures()) {
        const auto range = ChartCounts::range(store.records(), QDate(2015, 4, 1), QDate(2015, 4, 30), measure);
        QVERIFY(range);
        QCOMPARE(range->yes, 3);
        QCOMPARE(range->no, 2);
    }
}

QTEST_MAIN(ChartCountsTest)
#include "ChartCountsTest.moc"
