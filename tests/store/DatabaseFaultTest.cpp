/*
 * Checks how a store database behaves when its file is damaged, write-protected, locked, empty or
 * deleted. Tests build a run directory in a temporary folder, most of them with 3000 records, then
 * bring about the fault and use a Database on it. The order matters: the filling connection has to
 * end before the fault is made, and the bytes and folder entries are recorded after the fault and
 * before the Database under test opens. Return values and fault codes tell whether a call failed,
 * and comparing bytes shows whether the file was touched.
 */
#include "Database.h"
#include "OtherProgram.h"
#include "RunDirectory.h"
#include "TestDatabase.h"
#include "WriteBatch.h"
#include "WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that can't be opened gives the same empty result as an empty one, so equal results don't
// prove that the file exists. Where that matters, the tests also compare the folder listing or ask
// QFile::exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE returns from this helper alone; the calling test is marked as
// failed but runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

const int storedRecords = 3000;

// A run directory whose database holds storedRecords records on some hundred pages of 1024 bytes.
void fillDatabase(const QString &runDirectory)
{
    Database db;
    QVERIFY(db.openInRunDirectory(runDirectory));
    QVERIFY(fillRecords(db, storedRecords));
}

// Steps through the whole table and returns the rows read, which after a read error is the number
// reached before it. A caller that has to tell a short table from a broken read passes failed.
int countRows(Database &db, bool *failed = nullptr)
{
    RecordSet set = db.query(QStringLiteral("select * from main_qzpt_com"));
    int rows = 0;
    set.step();
    while (!set.atEnd()) {
        ++rows;
        set.step();
    }
    // The loop ends in the same way after the last row and after an error, so the cause has to be
    // asked for here. A query that didn't open counts as a failure too, not as an empty table.
    if (failed)
        *failed = !set.isOpen() || set.failed();
    return rows;
}

enum class Fault {
    Garbage,
    CutInsideLastPage,
    CutInsideInnerPage,
    CutInsideFirstPage,
    ReadOnlyFile,
    ReadOnlyFolder,
    ReadOnlyFolderWithoutFile,
    DataFolderIsAFile,
    LockedByAnotherProgram,
};

}

// Lets QTest carry a Fault in a data column and QFETCH read it back. Qt requires this macro
// outside any namespace.
Q_DECLARE_METATYPE(Fault)

class DatabaseFaultTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesFilesItCannotUseAndLeavesThemAlone_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("garbage") << Fault::Garbage;
        QTest::newRow("cut inside the last page") << Fault::CutInsideLastPage;
        QTest::newRow("cut inside an inner page") << Fault::CutInsideInnerPage;
        QTest::newRow("cut inside the first page") << Fault::CutInsideFirstPage;
        QTest::newRow("read-only file") << Fault::ReadOnlyFile;
        QTest::newRow("read-only folder") << Fault::ReadOnlyFolder;
        QTest::newRow("read-only folder, no file") << Fault::ReadOnlyFolderWithoutFile;
        QTest::newRow("data folder is a file") << Fault::DataFolderIsAFile;
        QTest::newRow("another program's write transaction") << Fault::LockedByAnotherProgram;
    }

    void refusesFilesItCannotUseAndLeavesThemAlone()
    {
        QFETCH(Fault, fault);
        QTemporaryDir dir;
        fillDatabase(dir.path());
        const QString path = RunDirectory::databaseFile(dir.path());
        const QString folder = RunDirectory::dataFolder(dir.path());
        const qint64 size = QFileInfo(path).size();

        // Declared outside the switch so that the protection or the foreign lock lasts through the
        // checks below. Both are destroyed before dir, being declared after it, so the folder is
        // writable again when it is removed.
        std::unique_ptr<WriteProtection> protection;
        std::unique_ptr<OtherProgram> other;
        switch (fault) {
        case Fault::Garbage:
            writeBytes(path, QByteArray("月份,日期\r\n").repeated(500));
            break;
        case Fault::CutInsideLastPage:
            // With pages of 1024 bytes this leaves 524 bytes of the last page.
            QVERIFY(QFile::resize(path, size - 500));
            break;
        case Fault::CutInsideInnerPage:
            // Half of a whole number of 1024-byte pages ends on a page boundary or 512 bytes past
            // one; adding 300 puts the cut 300 or 812 bytes into a page.
            QVERIFY(QFile::resize(path, size / 2 + 300));
            break;
        case Fault::CutInsideFirstPage:
            // 700 bytes still hold SQLite's 100-byte file header, so the start of the file looks
            // genuine although page one is incomplete.
            QVERIFY(QFile::resize(path, 700));
            break;
        case Fault::ReadOnlyFile:
            protection = std::make_unique<WriteProtection>(path);
            break;
        case Fault::ReadOnlyFolder:
            protection = std::make_unique<WriteProtection>(folder);
            break;
        case Fault::ReadOnlyFolderWithoutFile:
            // The file has to go first, since the protected folder would refuse the removal.
            QVERIFY(QFile::remove(path));
            protection = std::make_unique<WriteProtection>(folder);
            break;
        case Fault::DataFolderIsAFile:
            QVERIFY(QDir(folder).removeRecursively());
            writeBytes(folder, "not a folder");
            break;
        case Fault::LockedByAnotherProgram:
            other = std::make_unique<OtherProgram>(path);
            QVERIFY2(other->run(QStringLiteral("begin exclusive; insert into main_qzpt_com (yps) values ('其他程序')")),
                qPrintable(other->errorMessage()));
            break;
        }
        if (protection && !protection->isActive())
            QSKIP("this file system lets the test's user write whatever its permissions say");

        // Recorded after the fault is in place, so a journal of the other program belongs to the
        // expected entries. Where there is no file, this is empty and the listing has to show that
        // none was created.
        const QByteArray before = fileBytes(path);
        const QStringList entries
            = QFileInfo(folder).isDir() ? QDir(folder).entryList(QDir::AllEntries) : QStringList();
        {
            // The block ends the connection before the comparison, so whatever it leaves behind on
            // closing is seen as well.
            Database db;
            db.setBusyTimeout(200);
            QVERIFY(!db.openInRunDirectory(dir.path()));
            QVERIFY(!db.isOpen());
            QVERIFY(!db.execute(QStringLiteral("insert into main_qzpt_com (yps) values ('x')")));
        }
        // Not a byte written, no journal or other file left beside it.
        QCOMPARE(fileBytes(path), before);
        if (QFileInfo(folder).isDir())
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries), entries);
        if (fault == Fault::DataFolderIsAFile)
            QCOMPARE(fileBytes(folder), QByteArray("not a folder"));
    }

    void zeroByteFileGetsTheEmptyDatabase()
    {
        QTemporaryDir dir;
        // Opening a file for writing creates no folders, so the data folder has to exist before
        // writeBytes.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("date")));
        const QString path = RunDirectory::databaseFile(dir.path());
        writeBytes(path, QByteArray());
        Database db;
        QVERIFY(db.openInRunDirectory(dir.path()));
        QVERIFY(db.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
        QCOMPARE(countRows(db), 1);
        RecordSet pageSize = db.query(QStringLiteral("pragma page_size"));
        pageSize.step();
        // SQLite fixes the page size when it first writes a database, so this shows that the size
        // was set before the tables were created.
        QCOMPARE(pageSize.integer(0), 1024);
    }

    // Another program holds a write transaction while this one runs. Reads go on as long as the
    // other program only reserves the file; writes wait out the busy timeout and fail, nothing hangs.
    void anotherProgramsWriteTransaction_data()
    {
        QTest::addColumn<QByteArray>("begin");
        QTest::addColumn<bool>("readsGoOn");
        QTest::newRow("begin immediate") << QByteArray("begin immediate") << true;
        QTest::newRow("begin exclusive") << QByteArray("begin exclusive") << false;
    }

    void anotherProgramsWriteTransaction()
    {
        QFETCH(QByteArray, begin);
        QFETCH(bool, readsGoOn);
        QTemporaryDir dir;
        fillDatabase(dir.path());
        Database db;
        db.setBusyTimeout(200);
        QVERIFY(db.openInRunDirectory(dir.path()));

        OtherProgram other(RunDirectory::databaseFile(dir.path()));
        // Ten changed rows are few enough to stay in the other program's cache. A change that
        // spilled into the file before the commit would need the exclusive lock and stop the
        // readers in the "begin immediate" row too.
        QVERIFY2(other.run(QString::fromUtf8(begin)
                     + QStringLiteral("; update main_qzpt_com set bs = '其他程序' where id <= 10")),
            qPrintable(other.errorMessage()));

        bool failed = false;
        const int rows = countRows(db, &failed);
        QCOMPARE(failed, !readsGoOn);
        if (readsGoOn)
            QCOMPARE(rows, storedRecords);
        QVERIFY(!db.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
        // Every operation that the lock stops says that it was the lock, not the file.
        const auto busy = [](StoreFault fault) { return fault == StoreFault::Busy; };
        // Under "begin immediate" these reads succeed, so they are checked for the exclusive lock
        // alone. The writes below fail in both rows.
        if (!readsGoOn) {
            QVERIFY(busy(db.readPairs([](qint64, const QString &, const QString &) {}).fault()));
            QVERIFY(busy(db.readView(RecordView(), {}, [](const StoredRow &) {}).fault));
            QVERIFY(busy(db.countMonthly(2015, MonthlyMeasure::All).fault()));
            QVERIFY(busy(db.findId(1).fault()));
        }
        QVERIFY(busy(db.remove(1).fault()));
        {
            // The batch meets the lock when it is constructed; afterwards execute gives -1 and
            // commit gives false. The block ends it before the other program commits.
            WriteBatch batch(db);
            QCOMPARE(batch.fault(), StoreFault::Busy);
            QVERIFY(batch.isLocked());
            QCOMPARE(batch.execute("insert into main_qzpt_com (yps) values ('x')", {}), -1);
            QVERIFY(!batch.commit());
        }

        // Once the other program is done, everything works again; its work stands.
        QVERIFY2(other.run(QStringLiteral("commit")), qPrintable(other.errorMessage()));
        QVERIFY(db.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
        QCOMPARE(countRows(db, &failed), storedRecords + 1);
        QVERIFY(!failed);
        RecordSet changed = db.query(QStringLiteral("select count(*) from main_qzpt_com where bs = '其他程序'"));
        changed.step();
        QCOMPARE(changed.integer(0), 10);
    }

    // A page in the middle of the table that is not what SQLite wrote: reading stops there as a
    // failure, never as the end of the rows.
    void damagedPageFailsTheRead()
    {
        QTemporaryDir dir;
        fillDatabase(dir.path());
        const QString path = RunDirectory::databaseFile(dir.path());
        QVERIFY(damageTablePage(path));
        const QByteArray bytes = fileBytes(path);

        Database db;
        // Opening succeeds in spite of the damage, which comes to light when a read reaches the
        // page.
        QVERIFY(db.openInRunDirectory(dir.path()));
        bool failed = false;
        const int rows = countRows(db, &failed);
        QVERIFY(failed);
        QVERIFY(rows < storedRecords);
        RecordSet set = db.query(QStringLiteral("select * from main_qzpt_com"));
        // Counting has to run into the damaged page before failed() can report it.
        set.rowCount();
        QVERIFY(set.failed());
        set.close();
        QCOMPARE(fileBytes(path), bytes);
    }

    // Someone deletes the file while the program runs. Changes fail from then on (SQLite refuses
    // to write a file that is no longer there), the file is not brought back, and a backup still
    // holds every record that the connection reads.
    void deletedWhileOpen()
    {
        QTemporaryDir dir;
        fillDatabase(dir.path());
        const QString path = RunDirectory::databaseFile(dir.path());
        Database db;
        QVERIFY(db.openInRunDirectory(dir.path()));
#ifdef Q_OS_WIN
        QSKIP("Windows deletes no file that a program has open");
#endif
        // On Unix-like systems an open file keeps its contents after its name is removed, which is
        // why all 3000 records can still be read below.
        QVERIFY(QFile::remove(path));

        QVERIFY(!db.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
        QVERIFY(!db.execute(QStringLiteral("delete from main_qzpt_com where id = 1")));
        bool failed = false;
        QCOMPARE(countRows(db, &failed), storedRecords);
        QVERIFY(!failed);
        QVERIFY(!QFile::exists(path));

        const QString copy = QDir(dir.path()).filePath(QStringLiteral("rescued.qzpt"));
        QVERIFY(db.copyTo(copy));
        // The copy is the one file at this level, so no temporary file or journal was left beside
        // it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("rescued.qzpt") });
        Database rescued;
        QVERIFY(rescued.open(copy));
        RecordSet check = rescued.query(QStringLiteral("pragma integrity_check"));
        check.step();
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        // An unfinished reading holds the connection, so it is closed before the next query.
        check.close();
        QCOMPARE(countRows(rescued), storedRecords);
    }
};

QTEST_GUILESS_MAIN(DatabaseFaultTest)
#include "DatabaseFaultTest.moc"
