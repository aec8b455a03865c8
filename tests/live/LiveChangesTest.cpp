#include "AddedFields.h"
#include "ChangeMerge.h"
#include "ImportSession.h"
#include "LiveList.h"
#include "PgChangeFeed.h"
#include "PgRecords.h"
#include "RecordListController.h"
#include "RecordLoader.h"
#include "RecordReading.h"
#include "ScriptedPrompts.h"
#include "TestServer.h"

#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A feed that counts what it is asked: each whole reading of the list reads a mark first.
class CountingFeed : public ChangeFeed {
public:
    explicit CountingFeed(const QString &conninfo)
        : m_feed(conninfo)
    {
    }
    std::optional<ChangeMark> mark() override
    {
        ++marks;
        return m_feed.mark();
    }
    RecordChanges changesSince(const ListReading &reading, const ChangeMark &mark, const RecordRows &held) override
    {
        ++asked;
        RecordChanges changes = m_feed.changesSince(reading, mark, held);
        if (changes.outcome == RecordChanges::Outcome::Apply)
            ++applied;
        return changes;
    }
    std::optional<FirstScreen> firstScreen(const ListReading &reading, int rows) override
    {
        return m_feed.firstScreen(reading, rows);
    }
    void setLimit(int records) { m_feed.setLimit(records); }

    std::atomic<int> marks { 0 };
    std::atomic<int> asked { 0 };
    std::atomic<int> applied { 0 };

private:
    PgChangeFeed m_feed;
};

// A few values of each field, NULL and the empty text among them, so that sorts meet equal keys.
QVariant pick(QRandomGenerator &random, const QVariantList &choices)
{
    return choices[int(random.bounded(choices.size()))];
}

QVariantList randomFields(QRandomGenerator &random)
{
    const QVariant null;
    const QVariantList dates = { QStringLiteral("2026-12-14"), QStringLiteral("2026-1-5"), QStringLiteral("2025/03/07"),
        QStringLiteral("2026-12-14 09:30"), QStringLiteral("不是日期"), QString(), null, QStringLiteral("2024-02-29") };
    const QVariantList names = { QStringLiteral("远帆科技"), QStringLiteral("甲公司"), QStringLiteral("乙"),
        QStringLiteral("Zhang"), QStringLiteral("zhang"), QString(), null };
    const QVariantList phones
        = { QStringLiteral("13800000001"), QStringLiteral("13900000138"), QStringLiteral("0755-1"), QString(), null };
    const QVariantList flags = { QStringLiteral("是"), QStringLiteral("否"), QString(), null };
    // A field added to the record is NULL: the draws, and so each seed's changes, are those of the
    // designed record in every build.
    return AddedFields::values(QVariantList { pick(random, dates), pick(random, names), pick(random, names),
        pick(random, names), pick(random, phones), pick(random, names), pick(random, flags), pick(random, names),
        pick(random, flags) });
}

// A record from its values in the fields' order; a field added to the record that the values leave
// out is empty.
Record recordOf(const QVariantList &fields)
{
    Record r;
    for (int f = 0; f < RecordFields::Count; ++f)
        RecordFields::value(r, RecordFields::Field(f)) = fields.value(f).toString();
    return r;
}

// Every row as the list shows it, with its id and version.
QStringList shown(const RecordRows &rows)
{
    QStringList lines;
    for (int row = 0; row < rows.size(); ++row) {
        QStringList cells { QString::number(rows.id(row)), QString::number(rows.version(row)) };
        for (int column = 1; column < RecordFields::Count + 3; ++column)
            cells << rows.cellText(row, column);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// The server's reading held back until released: a slow link's whole view.
class HeldReading : public RecordReading {
public:
    explicit HeldReading(RecordReading &store)
        : m_store(store)
    {
    }
    ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook) override
    {
        while (held && !(cancelled && cancelled()))
            QThread::msleep(5);
        return m_store.readView(view, cancelled, row, hook);
    }
    StoreResult<std::array<int, 12>> countMonthly(int year, MonthlyMeasure measure) override
    {
        return m_store.countMonthly(year, measure);
    }
    StoreResult<FlagCount> countRange(const QDate &first, const QDate &last, RecordFields::Field flag) override
    {
        return m_store.countRange(first, last, flag);
    }
    StoreResult<QList<GroupCount>> countGroups(const GroupCountQuery &query) override
    {
        return m_store.countGroups(query);
    }
    std::atomic<bool> held { false };

private:
    RecordReading &m_store;
};

} // namespace

// A list kept current by the changes alone, held to a fresh reading of its view.
class LiveChangesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!TestServer::isConfigured())
            QSKIP("no test server: run through ctest, which starts one");
        m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
        PgRecords owner(m_server->conninfo());
        QVERIFY(owner.openInRunDirectory(QString()));
    }
    void cleanup() { m_server.reset(); }

    void heldRowsAreAFreshReading_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 24; ++seed)
            QTest::addRow("seed %d", seed) << seed;
    }

    // Other sessions save, delete and import at random between the list's refreshes, under a
    // view and a sort chosen by the seed: after each refresh the rows held equal a fresh reading's,
    // row for row, and so do a first screen's; a view whose order the list can keep is never read
    // whole again.
    void heldRowsAreAFreshReading()
    {
        QFETCH(int, seed);
        QRandomGenerator random { quint32(seed) };
        PgRecords colleague(m_server->conninfo());
        QVERIFY(colleague.openInRunDirectory(QString()));
        PgConnection &admin = m_server->admin();
        const auto addBySql = [&](int count) {
            // Values a client sends as they are, NULL among them, as another tool would write them.
            for (int i = 0; i < count; ++i)
                QVERIFY(admin
                            .execute(RecordFields::insertStatement('$'), randomFields(random))
                            .ok());
        };
        addBySql(120);

        PgRecords mine(m_server->conninfo());
        QVERIFY(mine.openInRunDirectory(QString()));
        ScriptedPrompts prompts;
        RecordListController list(mine, prompts);
        list.setDateRangeSource([] { return std::make_pair(QDate(2025, 1, 1), QDate(2026, 6, 30)); });
        auto feed = std::make_shared<CountingFeed>(m_server->conninfo());
        list.setChangeFeed(feed);

        // The view and the sort.
        switch (seed % 7) {
        case 0:
            list.showView(ViewKind::All);
            break;
        case 1:
            list.showView(ViewKind::Arrived);
            break;
        case 2:
            list.showView(ViewKind::NotArrived);
            break;
        case 3:
            list.showView(ViewKind::FollowedUp);
            break;
        case 4:
            list.showView(ViewKind::NotFollowedUp);
            break;
        case 5:
            list.dateRangeSearch();
            break;
        case 6:
            list.fieldSearch(RecordFields::Applicant, QStringLiteral("a"));
            break;
        }
        const int column = seed % 12;
        for (int click = 0; click < 1 + seed % 2; ++click)
            list.headerClicked(column);
        list.reload({ true, QString() });
        // The reloads that the view and the sort started before settle too.
        QVERIFY(QTest::qWaitFor([&] { return !list.isLoading(); }, 20000));
        const int marksAtStart = feed->marks;

        const auto ids = [&] {
            const PgResult result = admin.execute("select id, version from main_qzpt_com order by id");
            std::vector<std::pair<qint64, qint64>> all;
            for (int r = 0; r < result.rowCount(); ++r)
                all.emplace_back(result.integer(r, 0), result.integer(r, 1));
            return all;
        };
        for (int round = 0; round < 12; ++round) {
            const int steps = 1 + int(random.bounded(4));
            for (int step = 0; step < steps; ++step) {
                const auto all = ids();
                const int what = int(random.bounded(10));
                if (what < 4 && !all.empty()) {
                    // A colleague's save over the version read.
                    const auto [id, version] = all[size_t(random.bounded(int(all.size())))];
                    Record r = recordOf(randomFields(random));
                    r.id = id;
                    r.version = int(version);
                    r.date = QStringLiteral("2026-0%1-1%2").arg(1 + random.bounded(9)).arg(random.bounded(10));
                    QVERIFY(colleague.update(r).ok());
                } else if (what < 6 && !all.empty()) {
                    // A deletion, by the log's owner.
                    const qint64 id = all[size_t(random.bounded(int(all.size())))].first;
                    QVERIFY(colleague.remove(id).ok());
                } else if (what < 8) {
                    // An import: a batch of new records and of updates to existing ones.
                    std::unique_ptr<ImportSession> batch = colleague.beginImport();
                    QVERIFY(batch);
                    std::vector<LineOutcome> done;
                    const int lines = 1 + int(random.bounded(30));
                    for (int line = 0; line < lines; ++line) {
                        LineWrite write;
                        write.line.record = recordOf(randomFields(random));
                        write.line.record.date = QStringLiteral("2026-05-0%1").arg(1 + random.bounded(9));
                        write.line.record.applicant = QStringLiteral("导入%1").arg(random.bounded(1000));
                        write.line.record.telephone = QStringLiteral("1370000%1").arg(random.bounded(10000));
                        if (!all.empty() && random.bounded(3) == 0) {
                            const qint64 id = all[size_t(random.bounded(int(all.size())))].first;
                            QString applicant, telephone;
                            if (batch->pairOf(id, applicant, telephone)) {
                                write.line.record.applicant = applicant;
                                write.line.record.telephone = telephone;
                                write.candidates = { id };
                            }
                        }
                        write.tag = line;
                        batch->write(write, done);
                    }
                    batch->flush(done);
                    QVERIFY(batch->commit());
                } else {
                    addBySql(1 + int(random.bounded(3)));
                }
            }
            list.refreshChanges(true);
            QVERIFY(QTest::qWaitFor([&] { return !list.isLoading(); }, 20000));
            const ListReading reading = ListViews::build(list.state(), QDate(2025, 1, 1), QDate(2026, 6, 30));
            const LoadResult fresh = RecordLoader::load(mine, reading);
            QVERIFY(fresh.ok);
            QCOMPARE(shown(list.model()->rows()), shown(fresh.rows));
            // The first screen a reading shows at once is the whole reading's first rows, its
            // summary the whole reading's.
            const std::optional<FirstScreen> screen = feed->firstScreen(reading, 40);
            QVERIFY(screen);
            QCOMPARE(shown(screen->rows), shown(fresh.rows).mid(0, 40));
            QCOMPARE(screen->count, fresh.rows.size());
            QCOMPARE(screen->arrived, fresh.arrived);
            QCOMPARE(screen->followedUp, fresh.followedUp);
        }
        QVERIFY(prompts.shown.isEmpty());
        if (ChangeMerge::keepsOrder(ListViews::build(list.state(), QDate(), QDate()))) {
            QCOMPARE(int(feed->marks), marksAtStart);
            QCOMPARE(int(feed->applied), 12);
        }
    }

    // A notification that changed nothing (anyone may send one) brings no reading: the list asks
    // what changed and finds nothing. Too many changes, and a log made anew, are read whole.
    void notificationIsAHint()
    {
        PgRecords colleague(m_server->conninfo());
        QVERIFY(colleague.openInRunDirectory(QString()));
        for (int i = 0; i < 5; ++i) {
            Record r = recordOf({ QStringLiteral("2026-12-1%1").arg(i), QStringLiteral("远帆"), QString(),
                QStringLiteral("应聘者%1").arg(i), QStringLiteral("1380000000%1").arg(i), QString(),
                QStringLiteral("否"), QString(), QStringLiteral("否") });
            QVERIFY(colleague.insert(r).ok());
        }
        PgRecords mine(m_server->conninfo());
        QVERIFY(mine.openInRunDirectory(QString()));
        ScriptedPrompts prompts;
        RecordListController list(mine, prompts);
        LiveList live(mine, list);
        live.setInterval(0);
        auto feed = std::make_shared<CountingFeed>(m_server->conninfo());
        feed->setLimit(10);
        list.setChangeFeed(feed);
        list.reload({ true, QString() });
        QCOMPARE(list.model()->rows().size(), 5);
        QVERIFY(live.start());

        PgConnection &admin = m_server->admin();
        for (int i = 0; i < 20; ++i)
            QVERIFY(admin.execute("select pg_notify('main_qzpt_com_changed', '')").ok());
        QTRY_VERIFY_WITH_TIMEOUT(feed->asked >= 1 && !list.isLoading(), 5000);
        QTest::qWait(300);
        QCOMPARE(int(feed->marks), 1);
        QCOMPARE(list.model()->rows().size(), 5);

        // A colleague's save shows from the changed record alone.
        QVERIFY(colleague
                    .insert(recordOf(
                        { QStringLiteral("2026-12-20"), QStringLiteral("远帆"), QString(), QStringLiteral("新来的"),
                            QStringLiteral("13900000000"), QString(), QString(), QString(), QString() }))
                    .ok());
        QTRY_COMPARE_WITH_TIMEOUT(list.model()->rows().size(), 6, 5000);
        QCOMPARE(list.model()->cellText(0, 6), QStringLiteral("新来的"));
        QCOMPARE(int(feed->marks), 1);

        // More changes than the feed applies one by one: the whole view is read.
        QVERIFY(admin
                    .execute("insert into main_qzpt_com (addtime, yps, tel) select '2026-12-21', 'x' || n, n::text"
                             " from generate_series(1, 30) n")
                    .ok());
        QTRY_COMPARE_WITH_TIMEOUT(list.model()->rows().size(), 36, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(int(feed->marks), 2, 5000);

        // The log made anew (a restore): the table is another one, and the view is read whole.
        QVERIFY(admin.execute("begin").ok());
        QVERIFY(admin.execute("alter table main_qzpt_com rename to main_qzpt_com_old").ok());
        QVERIFY(admin.execute("create table main_qzpt_com (like main_qzpt_com_old including all)").ok());
        QVERIFY(admin.execute("insert into main_qzpt_com select * from main_qzpt_com_old where id <= 3").ok());
        QVERIFY(admin.execute("drop table main_qzpt_com_old cascade").ok());
        QVERIFY(admin.execute("select pg_notify('main_qzpt_com_changed', '')").ok());
        QVERIFY(admin.execute("commit").ok());
        QTRY_COMPARE_WITH_TIMEOUT(list.model()->rows().size(), 3, 5000);
        QCOMPARE(int(feed->marks), 3);
        QVERIFY(prompts.shown.isEmpty());
    }

    // A login that may only read the records follows the log as well: the marks, the changes (a
    // deletion it may not read the history of among them) and the first screen ask nothing more.
    void aReaderFollowsTheLog()
    {
        PgConnection &admin = m_server->admin();
        QVERIFY(admin
                    .execute("insert into main_qzpt_com (addtime, yps, tel) select '2026-12-21', 'x' || n, n::text"
                             " from generate_series(1, 20) n")
                    .ok());
        const QString reader = m_server->createLogin(QStringLiteral("reader"));
        QVERIFY(!reader.isEmpty());
        QVERIFY(admin.execute("grant select on main_qzpt_com to " + admin.identifier(reader)).ok());
        PgRecords store(m_server->conninfo(reader));
        QVERIFY(store.openInRunDirectory(QString()));
        PgChangeFeed feed(m_server->conninfo(reader));
        const std::optional<ChangeMark> mark = feed.mark();
        QVERIFY(mark);
        ListReading reading;
        reading.sortField = RecordRows::Tel;
        reading.sortDescending = true;
        const LoadResult before = RecordLoader::load(store, reading);
        QVERIFY(before.ok);
        QCOMPARE(before.rows.size(), 20);

        QVERIFY(admin.execute("delete from main_qzpt_com where tel = '7'").ok());
        QVERIFY(admin.execute("update main_qzpt_com set tel = '99' where tel = '3'").ok());
        const RecordChanges changes = feed.changesSince(reading, *mark, before.rows);
        QCOMPARE(int(changes.outcome), int(RecordChanges::Outcome::Apply));
        const RecordRows after = ChangeMerge::apply(before.rows, changes, reading);
        const LoadResult fresh = RecordLoader::load(store, reading);
        QCOMPARE(shown(after), shown(fresh.rows));
        const std::optional<FirstScreen> screen = feed.firstScreen(reading, 5);
        QVERIFY(screen);
        QCOMPARE(shown(screen->rows), shown(fresh.rows).mid(0, 5));
        QCOMPARE(screen->count, 19);
    }

    // While a reading is held back, the rows shown before stay, then the first screen comes with
    // the view's exact summary and the command returns; the whole rows replace it once read.
    void firstScreenComesFirst()
    {
        PgConnection &admin = m_server->admin();
        QVERIFY(admin
                    .execute("insert into main_qzpt_com (addtime, yps, tel, yndg, yngs) select '2026-12-21',"
                             " '应聘者' || n, (13800000000 + n)::text, case when n % 3 = 0 then '是' else '否' end,"
                             " case when n % 4 = 0 then '是' end from generate_series(1, 600) n")
                    .ok());
        PgRecords mine(m_server->conninfo());
        QVERIFY(mine.openInRunDirectory(QString()));
        HeldReading reading(mine);
        ScriptedPrompts prompts;
        RecordListController list(reading, prompts);
        auto feed = std::make_shared<CountingFeed>(m_server->conninfo());
        list.setChangeFeed(feed);
        QStringList summaries;
        connect(&list, &RecordListController::summaryChanged, this, [&summaries](const QString &s) { summaries << s; });
        list.reload({ true, QString() });
        QVERIFY(QTest::qWaitFor([&] { return !list.isLoading(); }, 20000));
        QCOMPARE(list.model()->rows().size(), 600);

        reading.held = true;
        summaries.clear();
        list.showView(ViewKind::Arrived);
        // The rows before stay while the reading begins, with a word of what happens.
        QCOMPARE(list.model()->rows().size(), 600);
        QCOMPARE(summaries.value(0), QStringLiteral("正在读取记录……"));
        QTRY_COMPARE_WITH_TIMEOUT(list.model()->rows().size(), 200, 5000);
        QVERIFY(list.isLoading());
        QCOMPARE(summaries.last(), ListViews::summary(200, 200, 50));

        // A sort waits for its first screen alone.
        list.headerClicked(7);
        QVERIFY(list.isLoading());
        QCOMPARE(list.model()->rows().size(), 200);
        QCOMPARE(list.model()->rows().fieldBytes(0, RecordRows::Tel), QByteArrayView("13800000600"));
        QCOMPARE(list.model()->captions().value(7), QStringLiteral("电话号码 ↓"));

        reading.held = false;
        QVERIFY(QTest::qWaitFor([&] { return !list.isLoading(); }, 20000));
        const LoadResult fresh = RecordLoader::load(mine, ListViews::build(list.state(), QDate(), QDate()));
        QCOMPARE(shown(list.model()->rows()), shown(fresh.rows));
        QCOMPARE(summaries.last(), ListViews::summary(200, 200, 50));
        QVERIFY(prompts.shown.isEmpty());
    }

private:
    std::unique_ptr<TestServer> m_server;
};

QTEST_MAIN(LiveChangesTest)
#include "LiveChangesTest.moc"
