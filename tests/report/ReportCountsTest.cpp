/*
 * Fills a database with 600 made-up records and compares what ReportCounts makes of them with
 * plain SQL on the same store. fillLog runs once, in initTestCase, and the tests after it share
 * that store, so a test that adds a record has to take it out again. The table, its totals, the
 * trend and the yearly ledger are checked figure by figure through sqlFigures and name by name
 * through sqlNames. The remaining tests cover a name stored as GBK, the rounding of rates and the
 * CSV text.
 */
#include "ReportCounts.h"
#include "TestDatabase.h"
#include "TextCodec.h"

#include <QTest>

namespace {

// A log of known names, flags and dates: empty and NULL names, flags 是, 否, empty, NULL and "是 "
// (which is no 是), dates on the boundaries of weeks, months, quarters and years, a leap day, a date
// with a time of day and dates that read as none.
const char *const names[] = { "张三", "李四", "", nullptr, "王五", "Zoe,小组" };
const char *const flags[] = { "是", "否", "", nullptr, "是 " };
const char *const dates[] = { "2023-12-31", "2024-01-01", "2024-01-31", "2024-02-01", "2024-02-28", "2024-02-29",
    "2024-02-29 10:30", "2024-03-01", "2024-03-03", "2024-03-04", "2024-03-10", "2024-03-11", "2024-03-31",
    "2024-04-01", "2024-05-15", "2024-06-30", "2024-07-01", "2024-09-30", "2024-10-01", "2024-12-31", "2025-01-01",
    "2023-06-15", "2022-12-31", "", "无日期" };
constexpr int recordCount = 600;

// Keeps nullptr apart from "": the first becomes a null QString, the second an empty one that is
// not null, so the log can hold both kinds of blank.
QString textOf(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

void fillLog(TestDatabase &store)
{
    const int nameCount = int(std::size(names));
    const int flagCount = int(std::size(flags));
    const int dateCount = int(std::size(dates));
    for (int i = 0; i < recordCount; ++i) {
        TestRecord record;
        // Steps prime to each list's length, so that names, flags and dates meet in every pairing.
        record.addtime = textOf(dates[(i * 7) % dateCount]);
        // The 6 names and 25 dates share no factor, so each inviter meets each date once in 150
        // records, which makes 4 times in 600. A change to either list's length changes these
        // counts.
        record.yys = textOf(names[i % nameCount]);
        record.msr = textOf(names[(i * 5 + 1) % nameCount]);
        // Dividing first keeps a name for three records running, so this column does not move in
        // step with yys.
        record.zt = textOf(names[(i / 3) % nameCount]);
        record.yps = QStringLiteral("应聘者%1").arg(i);
        record.tel = QStringLiteral("0%1").arg(13800000000LL + i);
        record.yndg = textOf(flags[i % flagCount]);
        record.yngs = textOf(flags[(i * 3 + 2) % flagCount]);
        store.insert(record);
    }
}

// The independent count: the stored dates of this log are ISO texts, whose first ten characters
// compare as the days do.
int sqlCount(TestDatabase &store, const QString &column, const QString &name, const QString &first, const QString &last,
    const QString &flag)
{
    // Both ends of between count. Cutting to ten characters puts "2024-02-29 10:30" on its day,
    // and an empty date sorts before every day, so it falls in no period.
    QString sql = QStringLiteral("select count(*) from main_qzpt_com where substr(addtime,1,10) between ? and ?");
    QVariantList values { first, last };
    // An empty column means no filter by name, which gives the totals. An empty name with a column
    // set is different: coalesce makes it match NULL and '' together.
    if (!column.isEmpty()) {
        sql += QStringLiteral(" and coalesce(%1,'') = ?").arg(column);
        values << name;
    }
    // flag is the name of a column, not a value. A NULL there makes the comparison unknown, so the
    // record is left out.
    if (!flag.isEmpty())
        sql += QStringLiteral(" and %1 = '是'").arg(flag);
    return store.rows(sql, values).value(0).toInt();
}

// Runs three counts in the order of ReportFigures: records, then arrived from yndg, then
// followedUp from yngs. The order matters, as the braces fill the fields by position.
ReportFigures sqlFigures(
    TestDatabase &store, const QString &column, const QString &name, const QDate &first, const QDate &last)
{
    const QString a = first.toString(Qt::ISODate), b = last.toString(Qt::ISODate);
    return { sqlCount(store, column, name, a, b, QString()),
        sqlCount(store, column, name, a, b, QStringLiteral("yndg")),
        sqlCount(store, column, name, a, b, QStringLiteral("yngs")) };
}

// Names with a record in either period, since a name seen only in the previous one still has a
// row. NULL and '' come out as one empty name. The caller sorts its own list the same way, so row
// order plays no part in the comparison.
QStringList sqlNames(TestDatabase &store, const QString &column, const ReportPeriod &a, const ReportPeriod &b)
{
    QStringList found = store.rows(QStringLiteral("select distinct coalesce(%1,'') from main_qzpt_com where "
                                                  "substr(addtime,1,10) between ? and ? or substr(addtime,1,10) "
                                                  "between ? and ?")
                                       .arg(column),
        { a.first.toString(Qt::ISODate), a.last.toString(Qt::ISODate), b.first.toString(Qt::ISODate),
            b.last.toString(Qt::ISODate) });
    found.sort();
    return found;
}

// One text such as 3/2/1 lets a single QCOMPARE check three figures and print all of them when it
// fails.
QString describe(const ReportFigures &f)
{
    return QStringLiteral("%1/%2/%3").arg(f.records).arg(f.arrived).arg(f.followedUp);
}

using Kind = ReportPeriod::Kind;

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, and before the
// first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(ReportPeriod::Kind)
Q_DECLARE_METATYPE(ReportGrouping)

// The report's figures as the stores count them, each against a count of the same records written
// in SQL here, on the file and on the server.
class ReportCountsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        fillLog(m_store);
        // The log is what the test says it is.
        QCOMPARE(m_store.count(), recordCount);
    }

    void tableAgainstSql_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // An invalid date fills the columns a row does not use: from and to for the named periods,
        // today for a free range.
        const QDate none;
        QTest::newRow("this week from a Monday") << Kind::ThisWeek << QDate(2024, 3, 4) << none << none;
        QTest::newRow("this week on a Sunday") << Kind::ThisWeek << QDate(2024, 3, 10) << none << none;
        // 2024-01-08 is a Monday, so last week is 1 to 7 January and the week before it 25 to 31
        // December 2023: the year changes between the two periods.
        QTest::newRow("last week across the new year") << Kind::LastWeek << QDate(2024, 1, 8) << none << none;
        QTest::newRow("February of a leap year") << Kind::ThisMonth << QDate(2024, 2, 10) << none << none;
        QTest::newRow("last month in January") << Kind::LastMonth << QDate(2024, 1, 20) << none << none;
        QTest::newRow("this quarter from April") << Kind::ThisQuarter << QDate(2024, 4, 1) << none << none;
        QTest::newRow("this year") << Kind::ThisYear << QDate(2024, 7, 1) << none << none;
        QTest::newRow("last year") << Kind::LastYear << QDate(2025, 1, 1) << none << none;
        // Each date text occurs 24 times in the log. The leap day has two of them, with and
        // without a time, so this period holds 48 records and the day before it 24.
        QTest::newRow("the leap day alone") << Kind::Free << none << QDate(2024, 2, 29) << QDate(2024, 2, 29);
        QTest::newRow("the new year's two days") << Kind::Free << none << QDate(2023, 12, 31) << QDate(2024, 1, 1);
        // With no records in either period the table must have no rows at all, and its totals and
        // the trend's sum must be 0.
        QTest::newRow("a range with nothing in it") << Kind::Free << none << QDate(2030, 1, 1) << QDate(2030, 1, 31);
    }
    void tableAgainstSql()
    {
        QFETCH(Kind, kind);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const ReportPeriod period = ReportPeriod::of(kind, today, from, to);
        const ReportPeriod previous = period.previous(kind);
        // May be null when the store is a file, and then the comparison at the end of the loop is
        // left out. On a server a null is a failure.
        std::unique_ptr<RecordStore> viewer = m_store.openAsViewer();
        if (TestDatabase::onServer())
            QVERIFY2(viewer, "the viewer's login could not open the log");
        for (ReportGrouping grouping : ReportGroupings::all()) {
            const QString column = QString::fromLatin1(RecordFields::column(ReportGroupings::field(grouping)));
            // QVERIFY leaves the test when the count failed, so it has to come before report is
            // dereferenced. table below refers into report and must not outlive it.
            const StoreResult<Report> report = ReportCounts::report(m_store.records(), grouping, period, previous);
            QVERIFY(report);
            const ReportTable &table = report->table;
            QStringList shown;
            for (const ReportTable::Row &row : table.rows()) {
                shown << row.name;
                QCOMPARE(
                    describe(row.current), describe(sqlFigures(m_store, column, row.name, period.first, period.last)));
                QCOMPARE(describe(row.previous),
                    describe(sqlFigures(m_store, column, row.name, previous.first, previous.last)));
            }
            shown.sort();
            // Comparing whole lists finds a name that is missing, one too many, or split over two
            // rows, none of which the figures of single rows would show.
            QCOMPARE(shown, sqlNames(m_store, column, period, previous));
            // Without a column SQL counts the records themselves, so the total is checked on its
            // own and not as a sum of the rows.
            QCOMPARE(describe(table.total().current),
                describe(sqlFigures(m_store, QString(), QString(), period.first, period.last)));
            QCOMPARE(describe(table.total().previous),
                describe(sqlFigures(m_store, QString(), QString(), previous.first, previous.last)));

            // The trend's weeks or months hold the period's records between them, each its own days'.
            int inTrend = 0;
            for (const ReportTrend::Bucket &bucket : report->trend.buckets()) {
                QCOMPARE(describe(bucket.figures),
                    describe(sqlFigures(m_store, QString(), QString(), bucket.first, bucket.last)));
                inTrend += bucket.figures.records;
            }
            // A day in two buckets or in none would pass the check of each bucket, but it would
            // change this sum.
            QCOMPARE(inTrend, table.total().current.records);

            // A login that may only read counts the same.
            if (viewer) {
                const StoreResult<Report> seen = ReportCounts::report(*viewer, grouping, period, previous);
                QVERIFY(seen);
                QCOMPARE(seen->table.csv(), table.csv());
            }
        }
    }

    void ledgerAgainstSql()
    {
        for (ReportGrouping grouping : ReportGroupings::all()) {
            const QString column = QString::fromLatin1(RecordFields::column(ReportGroupings::field(grouping)));
            const StoreResult<ReportLedger> ledger = ReportCounts::ledger(m_store.records(), grouping, 2024);
            QVERIFY(ledger);
            QStringList shown;
            for (const ReportLedger::Row &row : ledger->rows()) {
                shown << row.name;
                for (int month = 1; month <= 12; ++month) {
                    const QDate first(2024, month, 1);
                    // months counts from 0, so January is at index 0. The last day is the next
                    // month's first less one: for February 2024, 1 March less a day is the 29th.
                    QCOMPARE(describe(row.months[size_t(month - 1)]),
                        describe(sqlFigures(m_store, column, row.name, first, first.addMonths(1).addDays(-1))));
                }
                QCOMPARE(describe(row.year),
                    describe(sqlFigures(m_store, column, row.name, QDate(2024, 1, 1), QDate(2024, 12, 31))));
            }
            // The empty name's row comes last.
            QVERIFY(!ledger->rows().isEmpty() && ledger->rows().last().name.isEmpty());
            shown.sort();
            const ReportPeriod year { QDate(2024, 1, 1), QDate(2024, 12, 31) };
            // A ledger has one period only, so the year is given twice and the second half of the
            // condition adds nothing.
            QCOMPARE(shown, sqlNames(m_store, column, year, year));
            for (int month = 1; month <= 12; ++month) {
                const QDate first(2024, month, 1);
                QCOMPARE(describe(ledger->total().months[size_t(month - 1)]),
                    describe(sqlFigures(m_store, QString(), QString(), first, first.addMonths(1).addDays(-1))));
            }
        }
    }

    void namesStoredAsGbkJoinTheirUtf8Form()
    {
        SKIP_ON_SERVER("a server stores its texts as UTF-8 alone");
        // Another program stored 张三 as GBK bytes: one row, as the list shows one name.
        QVERIFY(m_store.execute(QStringLiteral("insert into main_qzpt_com (addtime, yys, yps, tel, yndg, yngs) "
                                               "values ('2024-02-29', ?, 'g', 'g', '是', '否')"),
            { TextCodec::toGbk(QStringLiteral("张三")) }));
        // The log already has 8 records of 张三 on this day, 4 for each of its two date texts. The
        // GBK record therefore has a row to join, and a count of 2 would mean it got its own.
        const ReportPeriod day { QDate(2024, 2, 29), QDate(2024, 2, 29) };
        const StoreResult<Report> report
            = ReportCounts::report(m_store.records(), ReportGrouping::Inviter, day, day.previous(Kind::Free));
        QVERIFY(report);
        int rows = 0;
        for (const ReportTable::Row &row : report->table.rows())
            rows += row.name == QStringLiteral("张三");
        QCOMPARE(rows, 1);
        // Brings the shared log back to its 600 records; no record of fillLog has this yps.
        QVERIFY(m_store.execute(QStringLiteral("delete from main_qzpt_com where yps = 'g'")));
    }

    void rates_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("text");
        // A whole of 0 must give a rate of 0% and not a division by zero.
        QTest::newRow("none of none") << 0 << 0 << "0%";
        QTest::newRow("a third") << 1 << 3 << "33%";
        QTest::newRow("two thirds") << 2 << 3 << "67%";
        // 1 of 8 is 12.5%, which must become 13%.
        QTest::newRow("an exact half upwards") << 1 << 8 << "13%";
        QTest::newRow("all") << 7 << 7 << "100%";
    }
    void rates()
    {
        QFETCH(int, part);
        QFETCH(int, whole);
        QFETCH(QString, text);
        // The same part goes into both counts, so one expected text serves both rates.
        const ReportFigures figures { whole, part, part };
        QCOMPARE(ReportFigures::rateText(figures.arrivedRate()), text);
        QCOMPARE(ReportFigures::rateText(figures.followedUpRate()), text);
    }

    void csvNamesTheFiguresAsTheWindowDoes()
    {
        const ReportPeriod period = ReportPeriod::of(Kind::ThisYear, QDate(2024, 1, 1));
        const StoreResult<Report> report
            = ReportCounts::report(m_store.records(), ReportGrouping::Inviter, period, period.previous(Kind::ThisYear));
        QVERIFY(report);
        const QByteArray csv = report->table.csv();
        const QStringList lines = TextCodec::fromGbk(csv).split(QStringLiteral("\r\n"));
        // Only the first 11 headings are compared: the name, five figures of the period and the
        // same five of the previous one. More columns may follow.
        QCOMPARE(lines.first().split(QLatin1Char(',')).mid(0, 11),
            (QStringList { "邀约者", "邀约人数", "到岗人数", "到岗率", "录用跟踪人数", "录用跟踪率", "上期邀约人数",
                "上期到岗人数", "上期到岗率", "上期录用跟踪人数", "上期录用跟踪率" }));
        QVERIFY(lines.last().isEmpty()); // CR LF after the last line
        QVERIFY(lines.at(lines.size() - 2).startsWith(QStringLiteral("合计,")));
        // Searched as GBK bytes, since csv is not decoded. The CR LF in front and the comma behind
        // make the match a whole first field.
        QVERIFY(csv.contains(TextCodec::toGbk(QStringLiteral("\r\n（未填写）,"))));
        // A name with a comma is one field.
        QVERIFY(csv.contains(TextCodec::toGbk(QStringLiteral("\"Zoe,小组\","))));
    }

private:
    TestDatabase m_store;
};

// Needs no display, as nothing here opens a window. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ReportCountsTest)
#include "ReportCountsTest.moc"
