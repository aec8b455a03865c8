/*
 * Runs FileOpening against real files in temporary run directories and checks what the user is
 * told, what open() returns and which bytes on disk change. The helpers fill a log, make a backup
 * from a second log and write stray files. A test then spoils, removes or protects something,
 * queues the user's answers in ScriptedPrompts, opens the database and reads the recorded messages
 * back. Where damage shows up only after opening, watchForDamage() has to follow a successful
 * open() on the same Database.
 */
#include "FileOpening.h"
#include "Backup.h"
#include "Database.h"
#include "LookupListFile.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A file that is missing or can't be opened gives an empty array, just as an empty file does, so
// comparing two results also works where no database exists yet.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY or QCOMPARE returns from this helper only: the failure is recorded, but the
// calling test runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

int countRecords(Database &db)
{
    // Gives -1 when the query yields no row, so that a failed count can't pass for an empty log's
    // 0.
    RecordSet set = db.query(QStringLiteral("select count(*) from main_qzpt_com"));
    set.step();
    return set.atEnd() ? -1 : int(set.integer(0));
}

// A log of records records in runDirectory, closed again.
void fillLog(const QString &runDirectory, int records)
{
    Database db;
    QVERIFY(db.openInRunDirectory(runDirectory));
    QVERIFY(fillRecords(db, records));
}

// A backup of records records in the run directory's backup folder.
QString makeBackup(const QString &runDirectory, int records)
{
    // The backup is built in a run directory of its own, so the log in runDirectory stays as it
    // is; the temporary one goes when this function returns.
    QTemporaryDir other;
    fillLog(other.path(), records);
    const QString backup = QDir(Backup::folder(runDirectory)).filePath(QStringLiteral("招聘信息管理_20270103.qzpt"));
    // QFile::copy creates no folders, so the backup folder has to exist first.
    QDir().mkpath(Backup::folder(runDirectory));
    QFile::copy(RunDirectory::databaseFile(other.path()), backup);
    return backup;
}

}

// The tests share no state: each one has its own temporary directory, prompts and database, so
// they can run singly or in any order.
class FileOpeningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty run directory holds no trace of an earlier log, so a new log is made without a
    // question.
    void firstStartIsSilent()
    {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        Database db;
        QVERIFY(FileOpening::open(db, dir.path(), prompts));
        QCOMPARE(prompts.texts(), QStringList());
        QCOMPARE(countRecords(db), 0);
    }

    // The database file is gone, and something of the earlier log is still there. answers: the
    // user's answers in order; outcome: "restored" (the backup's records), "empty", "ended".
    void missingFileIsTold_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("outcome");
        // With a backup there, the first answer accepts or declines restoring it, and after a no
        // the second decides between an empty log and ending. Thus { false, true } declines the
        // backup and starts empty. The signs without a backup take a single answer.
        QTest::newRow("backup, restored") << "backup" << QList<bool> { true } << "restored";
        QTest::newRow("backup, started empty") << "backup" << QList<bool> { false, true } << "empty";
        QTest::newRow("backup, ended") << "backup" << QList<bool> { false, false } << "ended";
        QTest::newRow("lookup list, started empty") << "lookup list" << QList<bool> { true } << "empty";
        QTest::newRow("lookup list, ended") << "lookup list" << QList<bool> { false } << "ended";
        QTest::newRow("journal, started empty") << "journal" << QList<bool> { true } << "empty";
    }

    void missingFileIsTold()
    {
        QFETCH(QString, sign);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        // The lost log has 5 records and the backup 7, so the count at the end tells a restored
        // log (7) from a new one (0) and from the lost one (5).
        fillLog(dir.path(), 5);
        const QString path = RunDirectory::databaseFile(dir.path());
        const QString folder = RunDirectory::dataFolder(dir.path());
        // Path of what remains of the earlier log; the first message has to name it.
        QString left;
        if (sign == QStringLiteral("backup"))
            left = makeBackup(dir.path(), 7);
        else if (sign == QStringLiteral("lookup list"))
            writeBytes(left = LookupListFile::path(folder, QStringLiteral("主体")), "A\r\n");
        else
            writeBytes(left = path + QStringLiteral("-journal"), QByteArray(512, 'j'));
        QVERIFY(QFile::remove(path));

        ScriptedPrompts prompts;
        for (bool answer : answers)
            prompts.answers.enqueue(answer);
        Database db;
        const bool opened = FileOpening::open(db, dir.path(), prompts);
        QCOMPARE(opened, outcome != QStringLiteral("ended"));
        QVERIFY(!prompts.shown.isEmpty());
        const QString first = prompts.shown.first().text;
        QVERIFY2(first.contains(QStringLiteral("找不到数据库文件")), qPrintable(first));
        QVERIFY2(first.contains(QDir::toNativeSeparators(folder)), qPrintable(first));
        QVERIFY2(first.contains(QDir::toNativeSeparators(left)), qPrintable(first));
        // An answer left in the queue would mean that fewer questions were asked than the row
        // expects.
        QCOMPARE(prompts.answers.size(), 0);
        if (outcome == QStringLiteral("ended")) {
            // Ending must not leave a new database file behind, or the next start would no longer
            // notice the loss.
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(countRecords(db), outcome == QStringLiteral("restored") ? 7 : 0);
        // A journal of the lost file is never read into the new one; it is kept aside.
        if (sign == QStringLiteral("journal")) {
            QVERIFY(!QFile::exists(left));
            QCOMPARE(QDir(folder).entryList({ QStringLiteral("hrdate.qzpt-journal.*.old") }).size(), 1);
        }
    }

    // Damage that stops the opening (its first pages, a file cut off) and damage deep in the
    // table, which is found while the window starts: either way the user hears that the file is
    // damaged, with its path and the newest backup, and not a byte is written into it.
    void damagedFileIsToldAndNeverWritten_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opens");
        QTest::newRow("header overwritten") << "header" << false;
        QTest::newRow("cut inside a page") << "cut" << false;
        QTest::newRow("a table page overwritten") << "page" << true;
    }

    void damagedFileIsToldAndNeverWritten()
    {
        QFETCH(QString, damage);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        fillLog(dir.path(), 3000);
        const QString backup = makeBackup(dir.path(), 2);
        const QString path = RunDirectory::databaseFile(dir.path());
        if (damage == QStringLiteral("header")) {
            QFile f(path);
            // ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it; only
            // bytes 0 to 99 are replaced.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.write(QByteArray(100, 'x')) == 100);
        } else if (damage == QStringLiteral("cut")) {
            // A file of 8192 bytes, for example, would keep 7892 and so end in the middle of a
            // page.
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 300));
        } else {
            QVERIFY(damageTablePage(path));
        }
        // Taken after the damage and before FileOpening touches the file, so the comparison at the
        // end covers the integrity check, the opening and the refused statements.
        const QByteArray before = fileBytes(path);
        QCOMPARE(FileOpening::integrity(path), FileOpening::Integrity::Damaged);

        ScriptedPrompts prompts;
        Database db;
        QCOMPARE(FileOpening::open(db, dir.path(), prompts), opens);
        if (opens) {
            QObject window;
            FileOpening::watchForDamage(db, dir.path(), prompts, &window);
            // The message comes while the event loop runs, which QTRY_COMPARE keeps going until
            // the count is 1 or its time is up. The statements below wait for it, as they must be
            // refused once the damage is known.
            QTRY_COMPARE(prompts.shown.size(), 1);
            QVERIFY(!db.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
            QVERIFY(!db.execute(QStringLiteral("delete from main_qzpt_com")));
        }
        // One message in either case: from open() when it fails, or from the watching when it
        // succeeds.
        QCOMPARE(prompts.shown.size(), 1);
        const QString text = prompts.shown.first().text;
        QVERIFY2(text.contains(QStringLiteral("已损坏")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(backup)), qPrintable(text));
        QCOMPARE(fileBytes(path), before);
    }

    // A whole file says nothing while the window starts, and takes changes.
    void wholeFileStaysSilent()
    {
        QTemporaryDir dir;
        fillLog(dir.path(), 300);
        ScriptedPrompts prompts;
        Database db;
        QVERIFY(FileOpening::open(db, dir.path(), prompts));
        {
            QObject window;
            FileOpening::watchForDamage(db, dir.path(), prompts, &window);
        } // waits for the reading
        // Delivers what the reading may have queued, so that a late message would be seen by the
        // next check.
        QCoreApplication::processEvents();
        QCOMPARE(prompts.texts(), QStringList());
        QVERIFY(db.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
    }

    // "数据库打开失败！" stays, with the reason and the path; a portable copy also says where its
    // records are kept.
    void unwritableLogIsExplained_data()
    {
        QTest::addColumn<QString>("protect");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "file" << false << "只读";
        QTest::newRow("read-only data folder") << "folder" << false << "不能写入";
        QTest::newRow("portable copy in a read-only folder, first start") << "run directory" << true << "不能写入";
    }

    void unwritableLogIsExplained()
    {
        QFETCH(QString, protect);
        QFETCH(bool, portable);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = RunDirectory::databaseFile(dir.path());
        // The portable row gets only the marker and no log, so opening would have to create the
        // database in a protected folder.
        if (portable)
            writeBytes(QDir(dir.path()).filePath(RunDirectory::portableMarker()), "portable");
        else
            fillLog(dir.path(), 3);
        const QString protectedPath = protect == QStringLiteral("file") ? path
            : protect == QStringLiteral("folder")                       ? RunDirectory::dataFolder(dir.path())
                                                                        : dir.path();
        // Comes after the set-up, which has to write to the same places. Being declared after dir,
        // it is also destroyed before it, while the directory still exists.
        WriteProtection protection(protectedPath);
        if (!protection.isActive())
            QSKIP("this file system lets the test's user write whatever its permissions say");
        const QByteArray before = fileBytes(path);

        ScriptedPrompts prompts;
        Database db;
        QVERIFY(!FileOpening::open(db, dir.path(), prompts));
        QCOMPARE(prompts.shown.size(), 1);
        const QString text = prompts.shown.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("数据库打开失败！\n")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(protectedPath)), qPrintable(text));
        // The marker's name must appear for a portable copy and must be absent otherwise.
        QCOMPARE(text.contains(RunDirectory::portableMarker()), portable);
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(fileBytes(path), before);
    }
};

// Provides a QCoreApplication without a GUI, enough for the event processing the damage tests rely
// on.
QTEST_GUILESS_MAIN(FileOpeningTest)
#include "FileOpeningTest.moc"
