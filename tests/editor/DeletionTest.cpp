/*
 * Runs Deletion::deleteSelected against a filled store and checks the messages, the records that
 * remain, the number of list reloads and the progress reports. Each test builds its own
 * EditorFixture, inserts records, reloads the list so that it has rows, and only then passes row
 * numbers to the deletion. Failures come from database triggers that refuse chosen ids, or from a
 * second holder of the database file. The outcome is read from the scripted prompts, from the
 * table by SQL, and from the list model with its generation counter.
 */
#include "Deletion.h"
#include "EditorFixture.h"
#include "RunDirectory.h"
#include "TestFile.h"

#include <numeric>
#include <utility>

namespace {
// A trigger refuses to delete the records of ids, each store's in its own words. The server's stays
// in the database that the next case empties and takes over: the guard returned takes it away.
bool keepRecords(EditorFixture &f, const QList<int> &ids)
{
    // A file gets one trigger per id, so ids 2 and 4 give keep2 and keep4. A server gets a single
    // function for them all, for which the ids are gathered here and joined to "in (2,4)".
    QStringList failing;
    for (int id : ids) {
        failing << QString::number(id);
        if (!TestDatabase::onServer()
            && !f.store.execute(QStringLiteral("create trigger keep%1 before delete on main_qzpt_com when old.id=%1 "
                                               "begin select raise(abort,'kept'); end")
                                    .arg(id)))
            return false;
    }
    // With no ids the function would contain "in ()", which PostgreSQL rejects as a syntax error,
    // so nothing is created then.
    if (TestDatabase::onServer() && !failing.isEmpty()) {
        // Returning old lets the deletion of every other row go on. A before-row trigger that
        // returned null would skip the row without an error.
        return f.store.execute(QStringLiteral("create function keep_records() returns trigger language plpgsql as "
                                              "$$ begin if old.id in (%1) then raise exception 'kept'; end if; "
                                              "return old; end $$")
                                   .arg(failing.join(QLatin1Char(','))))
            && f.store.execute(QStringLiteral("create trigger keep before delete on main_qzpt_com for each row "
                                              "execute function keep_records()"));
    }
    return true;
}

void dropKeptOnServer(EditorFixture &f)
{
    // The cascade takes the trigger along with the function it depends on, and "if exists" covers
    // the cases that created neither.
    if (TestDatabase::onServer())
        f.store.execute(QStringLiteral("drop function if exists keep_records() cascade"));
}
}

class DeletionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deletesTheSelectedRecords_data()
    {
        QTest::addColumn<QList<int>>("selectedIds");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QList<int>>("failingIds");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("remainingIds");
        QTest::addColumn<int>("reloads");

        // The expected texts have the form of EditorFixture::messages(), so the title already ends
        // in the first bar.
        const QString title = QStringLiteral("墨川提醒您：|");
        const QString failed = title + QStringLiteral("操作失败！|error");
        const auto ask
            = [&](int n) { return title + QStringLiteral("您确定要删除选择好的这%1个信息吗？|question").arg(n); };
        const QList<int> all { 1, 2, 3, 4, 5 };

        QTest::newRow("nothing selected")
            << QList<int> {} << true << QList<int> {}
            << QStringList { title + QStringLiteral("至少选择一个信息才能删除！|none") } << all << 0;
        QTest::newRow("cancelled") << QList<int> { 2, 3 } << false << QList<int> {} << QStringList { ask(2) } << all
                                   << 0;
        QTest::newRow("one row") << QList<int> { 4 } << true << QList<int> {} << QStringList { ask(1) }
                                 << QList<int> { 1, 2, 3, 5 } << 1;
        // One question for all five, then one failure message for each of the refused records 2
        // and 4. Records 1, 3 and 5 still go, and the list is reloaded once, not once per record.
        QTest::newRow("two of five fail")
            << all << true << QList<int> { 2, 4 } << QStringList { ask(5), failed, failed } << QList<int> { 2, 4 } << 1;
    }

    void deletesTheSelectedRecords()
    {
        QFETCH(QList<int>, selectedIds);
        QFETCH(bool, confirm);
        QFETCH(QList<int>, failingIds);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, remainingIds);
        QFETCH(int, reloads);

        EditorFixture f;
        // The ids in the data rows rely on the records of a fresh store being numbered 1 to 5 in
        // this order.
        for (int day = 1; day <= 5; ++day)
            f.store.insert({ QStringLiteral("2015-03-0%1").arg(day), "", "", QStringLiteral("应聘者%1").arg(day), "",
                "", "否", "", "否" });
        // Set up before keepRecords(), because a failing QVERIFY returns from the test at once and
        // the function must be dropped then too. Being declared after f, the guard also runs while
        // the store still exists.
        const auto keepOnServer = qScopeGuard([&f] { dropKeptOnServer(f); });
        QVERIFY(keepRecords(f, failingIds));
        f.reloadList();
        QList<int> rows;
        for (int id : selectedIds)
            rows << f.rowOfId(id);
        // The list may show the records in another order than that of their ids; the deletion is
        // given the rows in ascending order.
        std::sort(rows.begin(), rows.end());
        f.prompts.answers.enqueue(confirm);
        // The fixture has already loaded the list, so only the difference from this point counts
        // the reloads made by the deletion.
        const int generation = f.list.generation();

        Deletion::deleteSelected(f.session, rows);

        QCOMPARE(f.messages(), messages);
        QList<int> remaining;
        for (const QString &id : f.store.rows(QStringLiteral("select id from main_qzpt_com order by id")))
            remaining << id.toInt();
        QCOMPARE(remaining, remainingIds);
        QCOMPARE(f.list.generation() - generation, reloads);
        QCOMPARE(f.list.model()->rowCount(), remainingIds.size());
    }

    // Many rows go in batches: a record that cannot be deleted is told on its own, wherever it lies
    // among the batches, and the others go; the progress runs from none to all, and the list is read
    // once at the end.
    void manyRowsInBatches()
    {
        EditorFixture f;
        QVERIFY(f.store.fill(12000));
        const auto keepOnServer = qScopeGuard([&f] { dropKeptOnServer(f); });
        const QStringList ids = f.store.rows(QStringLiteral("select id from main_qzpt_com order by id"));
        QCOMPARE(ids.size(), 12000);
        // The refused records are the first, one in the middle and the last, taken from the ids
        // read back instead of assuming that they run from 1 to 12000.
        const QList<int> kept { ids.first().toInt(), ids.at(7001).toInt(), ids.last().toInt() };
        QVERIFY(keepRecords(f, kept));
        f.reloadList();
        QList<int> rows(12000);
        std::iota(rows.begin(), rows.end(), 0);
        const int generation = f.list.generation();
        QList<std::pair<int, int>> progress;
        // No answer is queued here, so the test relies on ScriptedPrompts confirming the question
        // by itself.
        Deletion::deleteSelected(f.session, rows, [&progress](int done, int total) {
            progress << std::pair { done, total };
        });

        const QString failed = QStringLiteral("墨川提醒您：|操作失败！|error");
        QCOMPARE(f.messages(),
            (QStringList { QStringLiteral("墨川提醒您：|您确定要删除选择好的这12000个信息吗？|question"), failed,
                failed, failed }));
        QList<int> remaining;
        for (const QString &id : f.store.rows(QStringLiteral("select id from main_qzpt_com order by id")))
            remaining << id.toInt();
        // Comparable as they stand, since kept was picked in ascending order and the query sorts
        // by id.
        QCOMPARE(remaining, kept);
        QCOMPARE(f.list.generation() - generation, 1);
        QCOMPARE(f.list.model()->rowCount(), 3);
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first(), (std::pair { 0, 12000 }));
        QCOMPARE(progress.last(), (std::pair { 12000, 12000 }));
        // Neighbouring reports may be equal but never fall back.
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i).first >= progress.at(i - 1).first);
    }

    // Another program holding the database: the user is told once, not once a row after waiting
    // out the lock for each, and nothing is deleted.
    void busyDatabaseIsToldOnce()
    {
        SKIP_ON_SERVER("another program's lock is one on the file");
        EditorFixture f;
        for (int day = 1; day <= 3; ++day)
            f.store.insert({ QStringLiteral("2015-03-0%1").arg(day), "", "", QStringLiteral("应聘者%1").arg(day), "",
                "", "否", "", "否" });
        f.reloadList();
        // Keeps the wait for the lock short; the list is loaded beforehand, while the database is
        // still free.
        f.store.db().setBusyTimeout(50);
        TestFile other;
        QVERIFY(other.open(RunDirectory::databaseFile(f.store.runDirectory())));
        // The deletion has to run inside the callback, the time during which the other holder
        // keeps the database.
        other.holdWhile([&] { Deletion::deleteSelected(f.session, { 0, 1, 2 }); });
        QCOMPARE(f.messages(),
            (QStringList { QStringLiteral("墨川提醒您：|您确定要删除选择好的这3个信息吗？|question"),
                QStringLiteral("提示|数据库正忙，请稍后再试！|error") }));
        QCOMPARE(f.store.count(), 3);
        QCOMPARE(f.list.model()->rowCount(), 3);
    }
};

QTEST_MAIN(DeletionTest)
#include "DeletionTest.moc"
