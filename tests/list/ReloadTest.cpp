/*
 * Checks how the record list is read, filtered, sorted, searched and exported, by driving a
 * controller over a fresh test database and comparing the rows, captions, summary and messages
 * that come out. A test stores records, asks for a view, search, range or sort, waits where the
 * reading runs on a worker, then reads the model's cells from top to bottom. A small fixture holds
 * the database, the scripted prompts and the latest texts the controller signalled. Sorting many
 * rows is tested below the controller, on the loader itself, so that the test can choose the
 * thread pool. The later tests deal with failed readings and with reloads that overlap or
 * interrupt one another.
 */
#include "OtherProgram.h"
#include "RecordListController.h"
#include "RecordLoader.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "StoredDateForms.h"
#include "TestDatabase.h"

#include <QtTest>

#include <memory>

namespace {

// The controller over a test database, with the status texts and check mark it reports.
struct Fixture {
    // The order of these members matters: the controller is built from the database's records and
    // the prompts, so both must be declared before it. They are then also destroyed after it.
    TestDatabase t;
    ScriptedPrompts prompts;
    RecordListController list { t.records(), prompts };
    QString part0;
    QString part1;
    // Starts as a text that no view has, so a test can tell a check mark that was never reported
    // from one reported as empty.
    QString checked = QStringLiteral("<never>");
    QDate first;
    QDate last;

    Fixture()
    {
        // The handlers overwrite the text, so a test sees the last one reported. One that wants to
        // prove that a text is written again has to clear it first, as fieldSearch() does.
        QObject::connect(&list, &RecordListController::viewTextChanged, [this](const QString &s) { part0 = s; });
        QObject::connect(&list, &RecordListController::summaryChanged, [this](const QString &s) { part1 = s; });
        // A search or a date range is no entry of the view list, and its kind gives an empty text
        // here. The tests read an empty value as no view being checked.
        QObject::connect(&list, &RecordListController::viewChecked,
            [this](ViewKind kind) { checked = ListViews::entryOfView(kind); });
        // The range is taken from the two members at the moment the controller asks, not when this
        // is set. A test moves the date boxes by assigning first and last before the call that
        // reloads.
        list.setDateRangeSource([this] { return std::make_pair(first, last); });
    }

    // The values go to insert() by position: date, zt, a skipped one, name, tel, a skipped one,
    // yndg, the skipped remark, yngs. A default QString is null and stores NULL, which differs
    // from an empty string in the filter and sort tests.
    void add(const QString &date, const QString &name, const QString &yndg = QStringLiteral("否"),
        const QString &yngs = QStringLiteral("否"), const QString &tel = QString(), const QString &zt = QString())
    {
        t.insert({ date, zt, QString(), name, tel, QString(), yndg, QString(), yngs });
    }

    // Waits for reloads started on workers.
    bool settle()
    {
        // Returns at once when nothing is loading, and false when the reload has not finished
        // after ten seconds. Wrap it in QVERIFY, or a reload that hangs shows up only as wrong
        // rows later.
        return QTest::qWaitFor([this] { return !list.isLoading(); }, 10000);
    }

    // Reads the cells as the list shows them, top row first, so comparing the result checks both
    // which records are there and their order. Most tests use column 6, the name, to tell records
    // apart.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < list.model()->rowCount(); ++r)
            out << list.model()->cellText(r, c);
        return out;
    }
};

// The records the list's order reads before a read of the file fails.
int rowsBeforeFailure(const QString &path)
{
    // Reads by falling id, as the unsorted list does, because the count depends on the direction:
    // a damaged page near the low ids lets many rows through first, and one near the high ids only
    // a few.
    return OtherProgram(path, OtherProgram::Access::ReadOnly)
        .rowsRead(QStringLiteral("select * from main_qzpt_com order by id desc"));
}

}

// The calls differ in when their rows are there. After showView() and dateRangeSearch() a test
// must settle before it looks at the model, while reload() with true, headerClicked() and
// fieldSearch() are followed directly by checks of the rows. Each test makes its own database, so
// none depends on another having run.
class ReloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Stores a full record, one with mostly NULL fields and one with a date that cannot be read,
    // then checks the columns computed from the date and the summary's counts.
    void listsNewestFirstWithDerivedColumns()
    {
        Fixture f;
        f.t.insert({ QStringLiteral("2015-03-07"), QStringLiteral("远帆"), QStringLiteral("小李"),
            QStringLiteral("张三"), QStringLiteral("13800001111"), QStringLiteral("王经理"), QStringLiteral("是"),
            QStringLiteral("第一行\r\n第二行"), QStringLiteral("否") });
        f.t.insert({ QStringLiteral("2015-12-27"), {}, {}, QStringLiteral("李四"), {}, {}, {}, {}, {} });
        const int third = f.t.insert({ QStringLiteral("明天"), {}, {}, QStringLiteral("王五"), {}, {},
            QStringLiteral("是"), {}, QStringLiteral("是") });

        f.list.reload({ true, QString() });
        RecordListModel &m = *f.list.model();
        QCOMPARE(m.rowCount(), 3);
        // The ids rise with each insert and the list starts at the highest, so the record stored
        // last is row 0 and the full one is row 2.
        QCOMPARE(f.column(6), (QStringList { QStringLiteral("王五"), QStringLiteral("李四"), QStringLiteral("张三") }));
        QCOMPARE(m.cellText(0, 0), QString::number(third));
        // A stored date that is not a date shows no month, date or weekday.
        QCOMPARE(m.cellText(0, 1) + m.cellText(0, 2) + m.cellText(0, 3), QString());
        // NULL flags show empty and count as no.
        QCOMPARE(m.cellText(1, 9), QString());
        QCOMPARE(m.cellText(1, 3), QStringLiteral("周日"));
        const QStringList row { QStringLiteral("1"), QStringLiteral("3月份"), QStringLiteral("2015-03-07"),
            QStringLiteral("周六"), QStringLiteral("远帆"), QStringLiteral("小李"), QStringLiteral("张三"),
            QStringLiteral("13800001111"), QStringLiteral("王经理"), QStringLiteral("是"),
            QStringLiteral("第一行\r\n第二行"), QStringLiteral("否") };
        for (int c = 0; c < 12; ++c)
            QCOMPARE(m.cellText(2, c), row.at(c));
        // Two of the three records have 是 for arrival and one has it for tracking: 2/3 is 66.7%,
        // rounded to 67, and 1/3 is 33.3%, rounded to 33. The NULL flags of the second record
        // count towards the total only.
        QCOMPARE(
            f.part1, QStringLiteral("当前共：3人，到岗的有：2人（占总人数的67%），录用跟踪的有：1人（占总人数的33%）"));
        // The unreadable date is no error to the user: the record is listed and no message
        // appears.
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void valuesStoredInGbkShowTheirChinese()
    {
        SKIP_ON_SERVER("values stored as GBK bytes are the file's: a server's text is UTF-8 alone");
        // SQLite's cast from a blob to text keeps the bytes as they are, so the two names are
        // stored as GBK although the file's text is UTF-8. The remark is bound as a normal string,
        // which puts both encodings into one record and shows that each value is decoded by
        // itself.
        Fixture f;
        // 张三 and 远帆 in GBK, as another tool may have written them; an emoji stays intact.
        QVERIFY(f.t.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,zt,bs) values "
                                           "('2015-03-07', cast(x'D5C5C8FD' as text), cast(x'D4B6B7AB' as text), ?)"),
            { QStringLiteral("好😀") }));
        f.list.reload({ true, QString() });
        QCOMPARE(f.list.model()->cellText(0, 6), QStringLiteral("张三"));
        QCOMPARE(f.list.model()->cellText(0, 4), QStringLiteral("远帆"));
        QCOMPARE(f.list.model()->cellText(0, 10), QStringLiteral("好😀"));
    }

    void emptyResultShowsWelcome()
    {
        Fixture f;
        f.list.showView(ViewKind::All);
        QVERIFY(f.settle());
        QCOMPARE(f.list.model()->rowCount(), 0);
        // With no rows the summary gives the welcome text instead of counts and percentages, while
        // the caption and the check mark still name the view.
        QCOMPARE(f.part1, QStringLiteral("欢迎使用《远帆招聘通》"));
        QCOMPARE(f.part0, QStringLiteral("所有信息"));
        QCOMPARE(f.checked, QStringLiteral("所有信息"));
    }

    void viewFilters_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("names");
        // The expected names run from e to a because the records are stored from a to e and the
        // newest comes first.
        QTest::newRow("所有信息") << QStringLiteral("所有信息") << QStringList { "e", "d", "c", "b", "a" };
        QTest::newRow("已到岗") << QStringLiteral("已到岗") << QStringList { "a" };
        QTest::newRow("未到岗: 否, empty, NULL, other text")
            << QStringLiteral("未到岗") << QStringList { "e", "d", "c", "b" };
        QTest::newRow("已录用跟踪") << QStringLiteral("已录用跟踪") << QStringList { "e" };
        QTest::newRow("未录用跟踪") << QStringLiteral("未录用跟踪") << QStringList { "d", "c", "b", "a" };
    }

    void viewFilters()
    {
        QFETCH(QString, entry);
        Fixture f;
        f.add(QStringLiteral("2015-03-01"), QStringLiteral("a"), QStringLiteral("是"), QString());
        f.add(QStringLiteral("2015-03-02"), QStringLiteral("b"), QStringLiteral("否"), QStringLiteral("否"));
        f.add(QStringLiteral("2015-03-03"), QStringLiteral("c"), QStringLiteral(""), QStringLiteral(""));
        // Only the exact text 是 counts as yes. The trailing space puts d among the untracked, just
        // as "yes" puts e among those not arrived, so each pair of views splits the five records
        // without losing one: 1 + 4 for both flags.
        f.add(QStringLiteral("2015-03-04"), QStringLiteral("d"), QString(), QStringLiteral("是 "));
        f.add(QStringLiteral("2015-03-05"), QStringLiteral("e"), QStringLiteral("yes"), QStringLiteral("是"));
        f.list.showView(*ListViews::viewOfEntry(entry));
        // The caption and the check mark are compared before settling on purpose: they must change
        // as soon as the view is chosen, not when the worker delivers the rows.
        QCOMPARE(f.part0, entry);
        QCOMPARE(f.checked, entry);
        QVERIFY(f.settle());
        QTEST(f.column(6), "names");
    }

    void filterAndSortSurviveEachOther()
    {
        Fixture f;
        f.add(QStringLiteral("2015-03-01"), QStringLiteral("a"), QStringLiteral("是"));
        f.add(QStringLiteral("2015-03-03"), QStringLiteral("b"), QStringLiteral("否"));
        f.add(QStringLiteral("2015-03-02"), QStringLiteral("c"), QStringLiteral("是"));
        f.list.showView(ViewKind::Arrived);
        QVERIFY(f.settle());
        // The first click on a header sorts descending and the second turns it round. The order
        // then has to last through the change of view below, where b, with the latest date, joins
        // at the end.
        f.list.headerClicked(2);
        f.list.headerClicked(2); // 日期 ascending
        QCOMPARE(f.column(6), (QStringList { "a", "c" }));
        QCOMPARE(f.list.model()->captions().at(2), QStringLiteral("日期 ↑"));
        f.list.showView(ViewKind::All);
        QVERIFY(f.settle());
        QCOMPARE(f.column(6), (QStringList { "a", "c", "b" }));
        QCOMPARE(f.list.model()->captions().at(2), QStringLiteral("日期 ↑"));
    }

    void sortOrders_data()
    {
        // Each number is a column whose header is clicked, in turn. One click gives the descending
        // order and the same column twice the ascending one.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("names");
        // a 2014-12-01 (Mon), b 2015-01-04 (Sun), c 2015-03-07 (Sat), d 2016-02-10 (Wed)
        QTest::newRow("月份 descending mixes years") << QList<int> { 1 } << QStringList { "a", "c", "d", "b" };
        // Only the month counts, not the year: January (b, 2015), February (d, 2016), March (c,
        // 2015), December (a, 2014). Sorting by the whole date would put a first.
        QTest::newRow("月份 ascending") << QList<int> { 1, 1 } << QStringList { "b", "d", "c", "a" };
        QTest::newRow("星期 ascending puts Sunday first") << QList<int> { 3, 3 } << QStringList { "b", "a", "d", "c" };
        QTest::newRow("日期 descending") << QList<int> { 2 } << QStringList { "d", "c", "b", "a" };
    }

    void sortOrders()
    {
        QFETCH(QList<int>, clicks);
        Fixture f;
        f.add(QStringLiteral("2014-12-01"), QStringLiteral("a"));
        f.add(QStringLiteral("2015-01-04"), QStringLiteral("b"));
        f.add(QStringLiteral("2015-03-07"), QStringLiteral("c"));
        f.add(QStringLiteral("2016-02-10"), QStringLiteral("d"));
        for (int c : clicks)
            f.list.headerClicked(c);
        QTEST(f.column(6), "names");
    }

    // The date column sorts by the stored text, byte by byte: an empty date and NULL lowest, a time
    // after its day, another form where its bytes put it; equal dates keep the newest record first
    // in both directions. On a server the list sorts the rows itself, in the same order.
    void dateSortFollowsTheStoredBytes_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("names");
        // f leads because its fifth character, a slash (2F), is above the hyphen (2D) of the
        // others, although other dates would be compared by day. b beats c and a by being longer,
        // c comes before a as the newer of two equal dates, and the empty d stays above the NULL
        // of e.
        QTest::newRow("descending") << QList<int> { 2 } << QStringList { "f", "b", "c", "a", "g", "d", "e" };
        QTest::newRow("ascending") << QList<int> { 2, 2 } << QStringList { "e", "d", "g", "c", "a", "b", "f" };
    }

    void dateSortFollowsTheStoredBytes()
    {
        QFETCH(QList<int>, clicks);
        Fixture f;
        f.add(QStringLiteral("2015-03-07"), QStringLiteral("a"));
        f.add(QStringLiteral("2015-03-07 09:30"), QStringLiteral("b"));
        f.add(QStringLiteral("2015-03-07"), QStringLiteral("c"));
        // An empty string that is not null, so the column holds '' and not NULL. QString() here
        // would make d the same as e and leave the order of the two to their ids.
        f.add(QString(QLatin1String("")), QStringLiteral("d"));
        f.add(QStringLiteral("2015-03-07"), QStringLiteral("e"));
        // The record is stored with a date first and set to NULL afterwards, so that this row
        // surely tests NULL in the column and not an empty text.
        QVERIFY(f.t.execute(
            QStringLiteral("update main_qzpt_com set addtime = null where yps = ?"), { QStringLiteral("e") }));
        f.add(QStringLiteral("2015/3/8"), QStringLiteral("f"));
        f.add(QStringLiteral("2014-12-31"), QStringLiteral("g"));
        for (int c : clicks)
            f.list.headerClicked(c);
        QTEST(f.column(6), "names");
    }

    void chineseNamesSortInPinyinOrder()
    {
        // 阿 (963F) makes the difference plainest: by Unicode it would come after the other three,
        // by pinyin it comes first.
        Fixture f;
        // Unicode order would be 张 王 李 (5F20 738B 674E); pinyin order is 李 王 张.
        for (const char *name : { "王五", "张三", "李四", "阿明" })
            f.add(QStringLiteral("2015-03-07"), QString::fromUtf8(name));
        f.list.headerClicked(6);
        f.list.headerClicked(6);
        QCOMPARE(f.column(6), (QStringList { "阿明", "李四", "王五", "张三" }));
        QCOMPARE(f.list.model()->captions().at(6), QStringLiteral("应聘者 ↑"));
    }

    // A sort of many rows splits them over a second thread of the reload's pool when one is free, and
    // sorts them on its own thread otherwise; the order is the statement's either way.
    void largeSortKeepsTheStatementOrder_data()
    {
        QTest::addColumn<int>("helpers");
        QTest::newRow("no pool") << 0;
        QTest::newRow("a free thread in the pool") << 1;
        QTest::newRow("the pool's thread busy") << 2;
    }

    void largeSortKeepsTheStatementOrder()
    {
        QFETCH(int, helpers);
        // The 60,000 rows are enough for the sort to be split in two halves. About 6,667 of them
        // are 张三 alone, so many ties cross the border between the halves. For the sixteen-byte
        // prefix, x = 5 adds nothing, x = 14 adds "01" and x = 32 adds "23", which gives names
        // that are equal, longer or different just past the prefix.
        TestDatabase t;
        // Many equal names among NULLs, empty names, Chinese and Latin ones: ties keep the newest first.
        // Long names share their first 8 or 16 bytes, and differ after them or only in length.
        QVERIFY(
            t.execute(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 60000) "
                                     "insert into main_qzpt_com (addtime,yps) select '2015-03-07', "
                                     "case x % 9 when 0 then null when 1 then '' when 2 then '王' || (x % 97) "
                                     "when 3 then '张三' when 4 then 'abcdefgh' || (x % 11) "
                                     "when 5 then 'abcdefghijklmnop' || substr('2301', 1 + x % 4, x % 5) "
                                     "else 'n' || (x * 7919 % 1000) end from c")));
        QThreadPool pool;
        // One thread is what makes the cases distinct: a single blocked task is then enough to
        // leave the pool with no free thread.
        pool.setMaxThreadCount(1);
        QSemaphore release;
        if (helpers == 2)
            pool.start([&release] { release.acquire(); });
        ViewState state;
        state.sortColumn = 6;
        for (const SortDirection direction : { SortDirection::Descending, SortDirection::Ascending }) {
            state.sortDirection = direction;
            // Builds the reading directly instead of clicking a header, since the pool can be
            // handed to the loader only here.
            const ListReading reading = ListViews::build(state, {}, {});
            // Makes sure the reading names a field for the loader to sort by. Without one the
            // three pool cases would not test the sort at all.
            QVERIFY(reading.sortField >= 0);
            const LoadResult loaded = RecordLoader::load(t.records(), reading, {}, helpers == 0 ? nullptr : &pool);
            QVERIFY(loaded.ok);
            QStringList ids;
            for (int r = 0; r < loaded.rows.size(); ++r)
                ids << QString::number(loaded.rows.id(r));
            // Each store's own sort key of a text: the file's gbk(), the server's gbk_key(); NULL lowest.
            const bool descending = direction == SortDirection::Descending;
            // The database sorts the same records by itself and serves as the reference. The
            // server's statement has to say where NULLs go, while SQLite puts NULL below all other
            // values unasked. "id desc" settles the ties in both directions, as in the list.
            QStringList expected = t.rows(TestDatabase::onServer()
                    ? QStringLiteral("select id from main_qzpt_com order by gbk_key(yps) %1, id desc")
                          .arg(descending ? QStringLiteral("desc nulls last") : QStringLiteral("asc nulls first"))
                    : QStringLiteral("select id from main_qzpt_com order by gbk(yps) %1, id desc")
                          .arg(descending ? QStringLiteral("desc") : QStringLiteral("asc")));
            QCOMPARE(ids, expected);
        }
        release.release();
    }

    void fieldSearch()
    {
        Fixture f;
        f.add(QStringLiteral("2015-03-01"), QStringLiteral("a"), {}, {}, QStringLiteral("13800001111"));
        f.add(QStringLiteral("2015-03-02"), QStringLiteral("b"), {}, {}, QStringLiteral("0591-1380"));
        f.add(QStringLiteral("2015-03-03"), QStringLiteral("c"), {}, {}, QStringLiteral("13900001111"));
        f.list.showView(ViewKind::All);
        QVERIFY(f.settle());

        // A search for spaces alone is dropped: the view, its check mark and its rows stay as they
        // were.
        f.list.fieldSearch(RecordFields::Telephone, QStringLiteral("   "));
        QCOMPARE(f.list.state().kind, ViewKind::All);
        QCOMPARE(f.checked, QStringLiteral("所有信息"));

        f.list.fieldSearch(RecordFields::Telephone, QStringLiteral(" 138 "));
        // The text may stand anywhere in the number: a starts with 138 and b has it inside
        // 0591-1380. c, with 139, is left out.
        QCOMPARE(f.column(6), (QStringList { "b", "a" }));
        QCOMPARE(f.part0, QStringLiteral("根据电话号码，搜索：138 的结果"));
        QCOMPARE(f.checked, QString());
        QCOMPARE(
            f.part1, QStringLiteral("当前共：2人，到岗的有：0人（占总人数的0%），录用跟踪的有：0人（占总人数的0%）"));

        // A later sort keeps the search and writes its caption again.
        f.part0.clear();
        f.list.headerClicked(6);
        QCOMPARE(f.column(6), (QStringList { "b", "a" }));
        QCOMPARE(f.part0, QStringLiteral("根据电话号码，搜索：138 的结果"));

        // % and _ act as wildcards.
        f.list.fieldSearch(RecordFields::Telephone, QStringLiteral("139%111_"));
        // In 13900001111 the 139 matches itself, % takes 0000, 111 matches the next three digits
        // and _ the last one. The numbers of a and b contain no 139.
        QCOMPARE(f.column(6), (QStringList { "c" }));
    }

    // Only ASCII spaces are trimmed: a full-width space (typed by Chinese input methods) or a tab at
    // either end belongs to the text searched for.
    void fieldSearchTrimsSpacesOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched"); // empty: no search runs
        QTest::addColumn<QStringList>("names");
        QTest::newRow("full-width space alone")
            << QStringLiteral("\u3000") << QStringLiteral("\u3000") << QStringList { "full-width" };
        QTest::newRow("full-width space inside ASCII spaces")
            << QStringLiteral(" \u3000 ") << QStringLiteral("\u3000") << QStringList { "full-width" };
        QTest::newRow("full-width space before a name")
            << QStringLiteral("\u3000甲") << QStringLiteral("\u3000甲") << QStringList { "full-width" };
        QTest::newRow("tab") << QStringLiteral("\t") << QStringLiteral("\t") << QStringList { "tab" };
        QTest::newRow("ASCII spaces around a tab")
            << QStringLiteral("  \t乙 ") << QStringLiteral("\t乙") << QStringList { "tab" };
        // Once the outer spaces are gone, 甲 is found in all three remarks, so the names come back
        // newest first. If the full-width space were trimmed too, its rows above would find more
        // than the one record.
        QTest::newRow("ASCII spaces around a name")
            << QStringLiteral(" 甲 ") << QStringLiteral("甲") << QStringList { "tab", "plain", "full-width" };
        QTest::newRow("ASCII spaces alone") << QStringLiteral("   ") << QString() << QStringList {};
    }

    void fieldSearchTrimsSpacesOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        Fixture f;
        // The name of each record says what stands between or beside the characters of its remark,
        // and the remark is the field searched.
        f.t.insert({ QStringLiteral("2015-03-01"), {}, {}, QStringLiteral("full-width"), {}, {}, {},
            QStringLiteral("甲\u3000甲"), {} });
        f.t.insert(
            { QStringLiteral("2015-03-02"), {}, {}, QStringLiteral("plain"), {}, {}, {}, QStringLiteral("甲乙"), {} });
        f.t.insert(
            { QStringLiteral("2015-03-03"), {}, {}, QStringLiteral("tab"), {}, {}, {}, QStringLiteral("甲\t乙"), {} });
        f.list.showView(ViewKind::All);
        QVERIFY(f.settle());

        f.list.fieldSearch(RecordFields::Remark, typed);
        // No search may run here, so the caption, the view and all three rows must still be those
        // of the view shown before.
        if (searched.isEmpty()) {
            QCOMPARE(f.list.state().kind, ViewKind::All);
            QCOMPARE(f.part0, QStringLiteral("所有信息"));
            QCOMPARE(f.list.model()->rowCount(), 3);
            return;
        }
        QCOMPARE(f.list.state().searchText, searched);
        QCOMPARE(f.part0, QStringLiteral("根据备注，搜索：") + searched + QStringLiteral(" 的结果"));
        QTEST(f.column(6), "names");
    }

    void searchWithQuoteReportsRecordSetNotOpen()
    {
        Fixture f;
        f.add(QStringLiteral("2015-03-01"), QStringLiteral("a"));
        // Fills the list with one record first, so that the empty model below shows the failed
        // reading clearing the old rows rather than a list that never had any.
        f.list.reload({ true, QString() });
        f.list.fieldSearch(RecordFields::Applicant, QStringLiteral("O'Neil"));
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown.first().text, QStringLiteral("记录集没打开！"));
        QCOMPARE(f.prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(f.list.model()->rowCount(), 0);
        QCOMPARE(f.part0, QStringLiteral("根据应聘者，搜索：O'Neil 的结果"));
        // After a failure the summary is empty. The welcome text is kept for a reading that worked
        // and found nothing.
        QCOMPARE(f.part1, QString());
        QCOMPARE(f.t.count(), 1);
    }

    // A read that stops on a damaged page or on another program's lock shows the failure, never
    // the rows before it as if they were the view, and an export of it writes no file. The table is
    // larger than the reload's chunks of rows, so rows read before the damage are still being
    // converted on the other thread when the read fails.
    void readFailureIsReportedNotShownAsAShortList_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("told");
        QTest::newRow("damaged page") << true << QStringLiteral("记录集没打开！");
        // The lock is another program's: the file is fine, and may be read once it lets go.
        QTest::newRow("another program's exclusive lock") << false << QStringLiteral("数据库正忙，请稍后再试！");
    }

    void readFailureIsReportedNotShownAsAShortList()
    {
        SKIP_ON_SERVER("a damaged page and another program's lock are faults of the file");
        QFETCH(bool, damaged);
        QFETCH(QString, told);
        QTemporaryDir dir;
        {
            // The inner scope closes this database before the file is damaged or locked from
            // outside. The list below then opens the file anew and cannot answer from pages this
            // connection had read.
            TestFile filling;
            QVERIFY(filling.openInRunDirectory(dir.path()));
            QVERIFY(fillRecords(filling, 40000));
        }
        const QString path = RunDirectory::databaseFile(dir.path());
        if (damaged) {
            QVERIFY(damageTablePage(path));
            QVERIFY2(rowsBeforeFailure(path) > 10000, "the damage comes after a chunk of rows");
        }
        TestFile db;
        // Keeps the wait for the other program's lock short, so that the busy message comes soon
        // in both reloads of this test.
        db.setBusyTimeout(100);
        QVERIFY(db.openInRunDirectory(dir.path()));
        std::unique_ptr<OtherProgram> other;
        if (!damaged) {
            // The exclusive transaction is left open, so the lock lasts as long as this object
            // lives, which is to the end of the test. The delete is never committed.
            other = std::make_unique<OtherProgram>(path);
            QVERIFY2(other->run(QStringLiteral("begin exclusive; delete from main_qzpt_com where id < 10")),
                qPrintable(other->errorMessage()));
        }

        ScriptedPrompts prompts;
        RecordListController list(db, prompts);
        const QString exported = QDir(dir.path()).filePath(QStringLiteral("view.csv"));
        // None means that no export took place, and the file must not exist either: a partial one
        // could be taken for the whole view.
        QCOMPARE(list.reload({ true, exported }), RecordListController::ExportOutcome::None);
        QCOMPARE(prompts.texts(), QStringList { told });
        QCOMPARE(list.model()->rowCount(), 0);
        QVERIFY(!QFile::exists(exported));

        // The same failure once more, now met by a reload on a worker. Two messages in total mean
        // that each reload reports it exactly once.
        list.showView(ViewKind::Arrived);
        QVERIFY(QTest::qWaitFor([&list] { return !list.isLoading(); }, 10000));
        QCOMPARE(prompts.texts(), QStringList(2, told));
        QCOMPARE(list.model()->rowCount(), 0);
    }

    // An export's outcome belongs to its own reload: another reload that settles before the export's
    // waiting returns (an import that finishes meanwhile starts one) leaves it as it is.
    void exportOutcomeSurvivesAnotherReloadSettling()
    {
        Fixture f;
        f.add(QStringLiteral("2015-03-07"), QStringLiteral("a"));
        QStringList written;
        // Stands in for the real writer and notes the file name and the number of rows, so the
        // test can see how often it was called and with what.
        f.list.setExportWriter([&written](const RecordRows &rows, const QString &file) {
            written << file + QStringLiteral(": ") + QString::number(rows.size());
            return true;
        });
        bool otherStarted = false;
        QObject::connect(&f.list, &RecordListController::reloadSettled, [&f, &otherStarted] {
            // The second reload settles too and comes back to this handler. Without the flag it
            // would start a third, and so on without end.
            if (!otherStarted) {
                otherStarted = true;
                f.list.reload({ true, QString() });
            }
        });
        // The inner reload has no file and settles before this call returns. Its own result must
        // not replace Written, and the single entry below shows that it wrote nothing.
        QCOMPARE(f.list.reload({ true, QStringLiteral("view.csv") }), RecordListController::ExportOutcome::Written);
        QVERIFY(otherStarted);
        QCOMPARE(written, QStringList { QStringLiteral("view.csv: 1") });
    }

    void dateRange_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("part0");
        // d, at 18:30 on 8 March, belongs to the range although its text sorts after "2015-03-08".
        // The upper edge is therefore the end of that day, and e on the 9th is out.
        QTest::newRow("both edges, the whole last day, not the day after")
            << QDate(2015, 3, 1) << QDate(2015, 3, 8) << QStringList { "d", "c", "b" }
            << QStringLiteral("从15年03月01日到15年03月08日的信息");
        QTest::newRow("one day") << QDate(2015, 3, 9) << QDate(2015, 3, 9) << QStringList { "e" }
                                 << QStringLiteral("从15年03月09日到15年03月09日的信息");
        // A reversed range is not swapped: it finds nothing, and the caption repeats the two days
        // as they were given.
        QTest::newRow("first day after last day") << QDate(2015, 3, 9) << QDate(2015, 3, 1) << QStringList {}
                                                  << QStringLiteral("从15年03月09日到15年03月01日的信息");
    }

    void dateRange()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        Fixture f;
        f.add(QStringLiteral("2015-02-28"), QStringLiteral("a"));
        f.add(QStringLiteral("2015-03-01"), QStringLiteral("b"));
        f.add(QStringLiteral("2015-03-08"), QStringLiteral("c"));
        f.add(QStringLiteral("2015-03-08 18:30:00"), QStringLiteral("d"));
        f.add(QStringLiteral("2015-03-09"), QStringLiteral("e"));
        // Begins from a view with a check mark, so that the empty mark after the range search
        // proves it was taken away. That is checked before settling, since it must not wait for
        // the rows.
        f.list.showView(ViewKind::Arrived);
        QVERIFY(f.settle());
        f.first = first;
        f.last = last;
        f.list.dateRangeSearch();
        QCOMPARE(f.checked, QString());
        QVERIFY(f.settle());
        QTEST(f.column(6), "names");
        QTEST(f.part0, "part0");
        QFETCH(QStringList, names);
        if (names.isEmpty())
            QCOMPARE(f.part1, QStringLiteral("欢迎使用《远帆招聘通》"));
    }

    void dateRangeReadsEveryStoredForm_data() { StoredDateForms::addRanges(); }

    void dateRangeReadsEveryStoredForm()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QStringList, names);
        Fixture f;
        StoredDateForms::store(f.t);
        f.first = first;
        f.last = last;
        f.list.dateRangeSearch();
        QVERIFY(f.settle());
        QStringList found = f.column(6);
        // This test asks which stored forms fall into the range, not how they are ordered, so the
        // names found are sorted before they are compared with the expected ones.
        std::sort(found.begin(), found.end());
        QCOMPARE(found, names);
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void dateBoxesAreReadAtEveryReload()
    {
        Fixture f;
        f.add(QStringLiteral("2015-03-01"), QStringLiteral("a"));
        f.add(QStringLiteral("2015-03-05"), QStringLiteral("b"));
        f.first = QDate(2015, 3, 1);
        f.last = QDate(2015, 3, 5);
        f.list.dateRangeSearch();
        QVERIFY(f.settle());
        QCOMPARE(f.column(6), (QStringList { "b", "a" }));
        // No new range search is made: the click on the name header alone must ask for the dates
        // again. The range now starts on 2 March, so a, of the 1st, drops out and the caption
        // changes with it.
        f.first = QDate(2015, 3, 2);
        f.list.headerClicked(6);
        QCOMPARE(f.column(6), (QStringList { "b" }));
        QCOMPARE(f.part0, QStringLiteral("从15年03月02日到15年03月05日的信息"));
    }

    void overlappingReloadsLeaveTheNewest()
    {
        Fixture f;
        // n0 to n19999, every third arrived.
        QVERIFY(f.t.execute(QStringLiteral("with recursive c(x) as (select 0 union all select x + 1 from c "
                                           "where x < 19999) insert into main_qzpt_com (addtime,yps,yndg,yngs) "
                                           "select '2015-03-07', 'n' || x, case when x % 3 = 0 then '是' else '否' "
                                           "end, '否' from c")));

        const ViewKind views[] { ViewKind::All, ViewKind::Arrived, ViewKind::NotArrived };
        for (int round = 0; round < 12; ++round) {
            // There is no settling inside the loop, so a new view is asked for while earlier
            // reloads may still be reading. Their late results must not reach the model, the
            // summary or the caption.
            f.list.showView(views[round % 3]);
            if (round == 5)
                f.list.headerClicked(6); // a waiting reload in the middle of workers
        }
        // The last round, 11, asks for NotArrived (11 % 3 is 2). Ending on a different view makes
        // rows left over from an older reload show up in the count.
        f.list.showView(ViewKind::Arrived);
        QVERIFY(f.settle());

        // The numbers 0, 3, ... 19998 give 19998 / 3 + 1 = 6667 records. The sort clicked in round
        // 5 still holds, and as text n9999 is the highest name, above n19998; 9999 is divisible by
        // 3, so it is in this view.
        QCOMPARE(f.list.model()->rowCount(), 6667);
        QCOMPARE(f.part1,
            QStringLiteral("当前共：6667人，到岗的有：6667人（占总人数的100%），录用跟踪的有：0人（占总人数的0%）"));
        QCOMPARE(f.part0, QStringLiteral("已到岗"));
        QCOMPARE(f.checked, QStringLiteral("已到岗"));
        QCOMPARE(f.list.model()->cellText(0, 6), QStringLiteral("n9999"));
        QCOMPARE(f.list.model()->captions().at(6), QStringLiteral("应聘者 ↓"));
        QVERIFY(f.prompts.shown.isEmpty());
    }

    // A statement of the user-interface thread stops the reload that is reading; when the command
    // starts no reload of its own, the stopped one runs again, so the list is never left empty.
    void pausedReloadGivesWayAndComesBack_data()
    {
        QTest::addColumn<bool>("commandReloads");
        QTest::newRow("command refused: the stopped reload runs again") << false;
        QTest::newRow("command reloads: its reload replaces the stopped one") << true;
    }

    void pausedReloadGivesWayAndComesBack()
    {
        QFETCH(bool, commandReloads);
        Fixture f;
        // Enough records that the reload still reads when the command comes; the server hands them
        // over more slowly than the file.
        const int count = TestDatabase::onServer() ? 50000 : 200000;
        QVERIFY(f.t.execute(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                           "where x < ?) insert into main_qzpt_com (addtime,yps,yndg,yngs) "
                                           "select '2015-03-07', 'n' || x, '否', '否' from c"),
            { count }));
        f.list.showView(ViewKind::NotArrived);
        // Taken right after the view is asked for, while its reload should still be reading, so
        // that the steps counted below belong to the command.
        const int started = f.list.generation();
        bool inserted = false;
        // The command's return value tells the controller whether it reloads. The success of the
        // insert is therefore kept in a variable of its own, as it must hold in both cases.
        f.list.write([&] {
            inserted = f.t.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,yndg,yngs) "
                                                  "values ('2015-03-08','new','否','否')"));
            return commandReloads;
        });
        QVERIFY(inserted);
        QVERIFY(f.settle());
        // The same two steps are expected whether or not the command reloads, so neither case may
        // start an additional reload.
        QCOMPARE(f.list.generation(), started + 2);
        // One more than was stored at first: the reading that fills the list must have begun after
        // the insert. The new record has the highest id and 否 for arrival, so it stands in row 0
        // of this view.
        QCOMPARE(f.list.model()->rowCount(), count + 1);
        QCOMPARE(f.list.model()->cellText(0, 6), QStringLiteral("new"));
        QVERIFY(f.prompts.shown.isEmpty());
    }
};

// The tests need an event loop, for the waiting and for results from workers, but no window, so
// they run without a display.
QTEST_GUILESS_MAIN(ReloadTest)
#include "ReloadTest.moc"
