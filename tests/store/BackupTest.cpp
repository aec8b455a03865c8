#include "Backup.h"
#include "Database.h"
#include "FileSizeLimit.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "WriteProtection.h"

#include <QtTest>

#include <QLockFile>

#include <memory>

#include <sqlite3.h>

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool run(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3 *openFile(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        QDir::toNativeSeparators(path).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return db;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The toolbar's 备份数据库 as the window runs it: the file dialog, then the copy when a file was chosen.
void backUp(
    RecordStore &store, Prompts &prompts, const QString &runDirectory, const QDate &today = QDate::currentDate())
{
    const QString path = Backup::choosePath(prompts, runDirectory, today);
    if (!path.isEmpty())
        Backup::copyTo(store, prompts, path);
}

// The records of the log in a file, or -1 when it does not read as a whole log.
int recordsIn(const QString &path)
{
    Database copy;
    if (!copy.open(path))
        return -1;
    {
        // A reading holds the connection until it ends.
        RecordSet check = copy.query(QStringLiteral("pragma integrity_check"));
        check.step();
        if (check.atEnd() || check.text(0) != QStringLiteral("ok"))
            return -1;
    }
    RecordSet rows = copy.query(QStringLiteral("select count(*) from main_qzpt_com"));
    rows.step();
    return rows.atEnd() ? -1 : int(rows.integer(0));
}
}

class BackupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proposesDatedName_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("name");
        QTest::newRow("7 March") << QDate(2015, 3, 7) << QStringLiteral("招聘信息管理_20150307");
        QTest::newRow("25 December") << QDate(2015, 12, 25) << QStringLiteral("招聘信息管理_20151225");
    }

    void proposesDatedName()
    {
        QFETCH(QDate, today);
        QFETCH(QString, name);
        TestDatabase t;
        ScriptedPrompts prompts;
        backUp(t.db().database(), prompts, t.runDirectory(), today);
        QCOMPARE(prompts.dialogs.size(), 1);
        const FileDialogRequest &request = prompts.dialogs.first();
        QCOMPARE(request.fileName, name);
        QCOMPARE(request.title, QStringLiteral("备份为"));
        QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
        QCOMPARE(request.filter, QStringLiteral("*.qzpt"));
        QCOMPARE(request.defaultSuffix, QString());
        QCOMPARE(request.folder, Backup::folder(t.runDirectory()));
        // Cancelled: no copy, no message, but the folder is there.
        QVERIFY(QFileInfo(Backup::folder(t.runDirectory())).isDir());
        QVERIFY(prompts.shown.isEmpty());
    }

    // The open database file as the target, by its own name or through a link: refused with a
    // message, the file untouched and still taking writes.
    void refusesTheOpenDatabaseFile_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("its own name") << false;
        QTest::newRow("a link to it") << true;
    }

    void refusesTheOpenDatabaseFile()
    {
        QFETCH(bool, throughLink);
        TestDatabase t;
        t.insert({ "2015-03-07", "", "", QStringLiteral("张三"), "1", "", "否", "", "否" });
        const QString live = RunDirectory::databaseFile(t.runDirectory());
        QString chosen = live;
        if (throughLink) {
#ifdef Q_OS_WIN
            QSKIP("a link on Windows is a shortcut file of its own, which a backup replaces without reaching the "
                  "database");
#endif
            chosen = QDir(t.runDirectory()).filePath(QStringLiteral("link.qzpt"));
            QVERIFY(QFile::link(live, chosen));
        }
        const QByteArray before = fileBytes(live);
        ScriptedPrompts prompts;
        prompts.files.enqueue(chosen);
        backUp(t.db().database(), prompts, t.runDirectory());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, QStringLiteral("不能备份到正在使用的数据库文件，请另选文件名！"));
        QCOMPARE(prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(fileBytes(live), before);
        QVERIFY(!t.db().database().copyTo(live));
        t.insert({ "2015-03-08", "", "", QStringLiteral("李四"), "2", "", "否", "", "否" });
        QCOMPARE(t.count(), 2);
    }

    void completesTheExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("proposed name") << QStringLiteral("招聘信息管理_20150307")
                                       << QStringLiteral("招聘信息管理_20150307.qzpt");
        QTest::newRow("typed with extension") << QStringLiteral("b.qzpt") << QStringLiteral("b.qzpt");
        QTest::newRow("other extension") << QStringLiteral("b.db") << QStringLiteral("b.db.qzpt");
        QTest::newRow("other case") << QStringLiteral("b.QZPT") << QStringLiteral("b.QZPT.qzpt");
    }

    void completesTheExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        TestDatabase t;
        t.insert({ QStringLiteral("2015-03-07"), QStringLiteral("远帆"), {}, QStringLiteral("张三"),
            QStringLiteral("1"), {}, QStringLiteral("是"), {}, QStringLiteral("否") });
        ScriptedPrompts prompts;
        const QDir folder(Backup::folder(t.runDirectory()));
        prompts.files.enqueue(folder.filePath(chosen));
        backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.texts(), QStringList { QStringLiteral("数据库备份成功！！！") });
        QCOMPARE(prompts.shown.first().title, QStringLiteral("恭喜"));
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::None);
        // A quiet database is copied byte for byte.
        QCOMPARE(fileBytes(folder.filePath(written)), fileBytes(RunDirectory::databaseFile(t.runDirectory())));
        QCOMPARE(folder.entryList(QDir::Files), QStringList { written });
    }

    void failedCopyIsReported()
    {
        TestDatabase t;
        ScriptedPrompts prompts;
        const QString target = QDir(t.runDirectory()).filePath(QStringLiteral("no such folder/b.qzpt"));
        prompts.files.enqueue(target);
        backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::Error);
        QVERIFY(prompts.shown.first().text.startsWith(QStringLiteral("无法保存文件：")));
        // The connection is free and well afterwards.
        QVERIFY(t.db().database().execute(QStringLiteral("insert into main_qzpt_com (yps) values ('x')")));
    }

    // The copy fails halfway (a full disk) or cannot begin (a folder that takes no file): the user
    // is told, the backup of the same name made before is still whole, and no piece of the new
    // copy is left in the folder.
    void failedCopyLeavesTheOldBackupWhole_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("wal");
        QTest::newRow("full disk") << QStringLiteral("full disk") << false;
        QTest::newRow("full disk, WAL journal") << QStringLiteral("full disk") << true;
        QTest::newRow("read-only folder") << QStringLiteral("read-only folder") << false;
    }

    void failedCopyLeavesTheOldBackupWhole()
    {
        QFETCH(QString, fault);
        QFETCH(bool, wal);
        TestDatabase t;
        QVERIFY(fillRecords(t.db(), 3000));
        if (wal)
            QVERIFY(t.db().database().execute(QStringLiteral("pragma journal_mode=wal")));
        const QDir folder(Backup::folder(t.runDirectory()));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString target = folder.filePath(QStringLiteral("招聘信息管理_20150307.qzpt"));
        const QByteArray old = QByteArray("the backup of the day before ").repeated(50);
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        ScriptedPrompts prompts;
        prompts.files.enqueue(target);
        {
            std::unique_ptr<FileSizeLimit> limit;
            std::unique_ptr<WriteProtection> protection;
            if (fault == QStringLiteral("full disk")) {
                // The database is some 300 kB: the copy stops a fifth of the way.
                QVERIFY(QFileInfo(RunDirectory::databaseFile(t.runDirectory())).size() > 200 * 1024);
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
                if (!limit->isActive())
                    QSKIP("no file size limit on this system");
            } else {
                protection = std::make_unique<WriteProtection>(folder.path());
                if (!protection->isActive())
                    QSKIP("this file system lets the test's user write whatever its permissions say");
            }
            backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        }
        QCOMPARE(prompts.texts(), QStringList { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(target) });
        QCOMPARE(prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(fileBytes(target), old);
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("招聘信息管理_20150307.qzpt") });

        // The database itself is untouched and goes on working.
        QVERIFY(t.db().database().execute(QStringLiteral("insert into main_qzpt_com (yps) values ('x')")));
        QCOMPARE(t.rows(QStringLiteral("pragma integrity_check")), QStringList { QStringLiteral("ok") });
        QCOMPARE(t.count(), 3001);

        // With room again, the same command replaces the old backup by a whole copy.
        prompts.files.enqueue(target);
        backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.texts().last(), QStringLiteral("数据库备份成功！！！"));
        Database copy;
        QVERIFY(copy.open(target));
        RecordSet rows = copy.query(QStringLiteral("select count(*) from main_qzpt_com"));
        rows.step();
        QCOMPARE(rows.integer(0), 3001);
    }

    // What SQLite leaves beside a file belongs to the file that has the name: a write-ahead log or
    // the hot journal of a program killed while it wrote. SQLite would play either into the new copy
    // when it is first opened; the backup throws them away with the old file, and the copy reads back
    // whole, with its own records. A file that another program has open is not replaced, and the
    // user is told.
    void leftoversBesideTheTarget_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("write-ahead log") << QStringLiteral("-wal");
        QTest::newRow("hot journal") << QStringLiteral("-journal");
        QTest::newRow("open in another program") << QStringLiteral("open");
    }

    void leftoversBesideTheTarget()
    {
        QFETCH(QString, leftover);
        TestDatabase t;
        QVERIFY(fillRecords(t.db(), 3000));
        const QDir folder(Backup::folder(t.runDirectory()));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString target = folder.filePath(QStringLiteral("招聘信息管理_20150307.qzpt"));
        const QString old = folder.filePath(QStringLiteral("old.db"));

        // The old backup, caught halfway through a change or still open.
        sqlite3 *other = openFile(leftover == QStringLiteral("open") ? target : old);
        QVERIFY(other);
        QVERIFY(run(other, Database::emptyDatabaseScript().constData()));
        if (leftover == QStringLiteral("-journal")) {
            // A small cache spills the change into the file before its commit, the journal first.
            QVERIFY(run(other,
                "pragma cache_size=5; begin; insert into main_qzpt_com (yps, bs) "
                "select 'old', randomblob(900) from (with recursive n(i) as (select 1 union all "
                "select i + 1 from n where i < 400) select i from n)"));
        } else {
            QVERIFY(run(other, "pragma journal_mode=wal; insert into main_qzpt_com (yps) values ('old')"));
        }
        if (leftover != QStringLiteral("open")) {
            QVERIFY(QFile::exists(old + leftover));
            QVERIFY(copyFile(old, target));
            QVERIFY(copyFile(old + leftover, target + leftover));
            sqlite3_close(other);
            other = nullptr;
        }

        ScriptedPrompts prompts;
        prompts.files.enqueue(target);
        backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        if (leftover == QStringLiteral("open")) {
            QCOMPARE(prompts.texts(),
                QStringList { QStringLiteral("这个文件正被其他程序使用，无法覆盖，请关闭该程序或另选文件名：")
                    + QDir::toNativeSeparators(target) });
            QCOMPARE(prompts.shown.first().icon, Prompts::Icon::Error);
            // The other program's file is as it was.
            QVERIFY(run(other, "insert into main_qzpt_com (yps) values ('still there')"));
            sqlite3_close(other);
            QCOMPARE(recordsIn(target), 2);
            return;
        }
        QCOMPARE(prompts.texts(), QStringList { QStringLiteral("数据库备份成功！！！") });
        QVERIFY(!QFile::exists(target + leftover));
        QCOMPARE(recordsIn(target), 3000);
        QVERIFY(!QFile::exists(target + leftover));
    }

    // Two backups to one name at once: the second says why it wrote nothing, the first ends whole.
    void secondBackupToTheSameNameIsRefused()
    {
        TestDatabase t;
        QVERIFY(fillRecords(t.db(), 10));
        const QDir folder(Backup::folder(t.runDirectory()));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString target = folder.filePath(QStringLiteral("b.qzpt"));
        ScriptedPrompts prompts;
        {
            QLockFile running(target + QStringLiteral(".lock"));
            QVERIFY(running.tryLock(0));
            prompts.files.enqueue(target);
            backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
            QCOMPARE(prompts.texts(), QStringList { QStringLiteral("另一个备份正在写入这个文件，请等它完成后再试！") });
            QVERIFY(!QFile::exists(target));
        }
        prompts.files.enqueue(target);
        backUp(t.db().database(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.texts().last(), QStringLiteral("数据库备份成功！！！"));
        QCOMPARE(recordsIn(target), 10);
        QCOMPARE(folder.entryList(QDir::Files), QStringList { QStringLiteral("b.qzpt") });
    }
};

QTEST_GUILESS_MAIN(BackupTest)
#include "BackupTest.moc"
