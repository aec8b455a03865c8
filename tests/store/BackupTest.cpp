#include "Backup.h"
#include "FileSizeLimit.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "WriteProtection.h"

#include <QtTest>

#include <memory>

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        Backup::run(t.db(), prompts, t.runDirectory(), today);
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
        const QString live = Database::databaseFile(t.runDirectory());
        QString chosen = live;
        if (throughLink) {
            chosen = QDir(t.runDirectory()).filePath(QStringLiteral("link.qzpt"));
            QVERIFY(QFile::link(live, chosen));
        }
        const QByteArray before = fileBytes(live);
        ScriptedPrompts prompts;
        prompts.files.enqueue(chosen);
        Backup::run(t.db(), prompts, t.runDirectory());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().text, QStringLiteral("不能备份到正在使用的数据库文件，请另选文件名！"));
        QCOMPARE(prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(fileBytes(live), before);
        QVERIFY(!t.db().copyTo(live));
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
        Backup::run(t.db(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.texts(), QStringList { QStringLiteral("数据库备份成功！！！") });
        QCOMPARE(prompts.shown.first().title, QStringLiteral("恭喜"));
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::None);
        // A quiet database is copied byte for byte.
        QCOMPARE(fileBytes(folder.filePath(written)), fileBytes(Database::databaseFile(t.runDirectory())));
        QCOMPARE(folder.entryList(QDir::Files), QStringList { written });
    }

    void failedCopyIsReported()
    {
        TestDatabase t;
        ScriptedPrompts prompts;
        const QString target = QDir(t.runDirectory()).filePath(QStringLiteral("no such folder/b.qzpt"));
        prompts.files.enqueue(target);
        Backup::run(t.db(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::Error);
        QVERIFY(prompts.shown.first().text.startsWith(QStringLiteral("无法保存文件：")));
        // The connection is free and well afterwards.
        QVERIFY(t.db().execute(QStringLiteral("insert into main_qzpt_com (yps) values ('x')")));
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
            QVERIFY(t.db().execute(QStringLiteral("pragma journal_mode=wal")));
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
                QVERIFY(QFileInfo(Database::databaseFile(t.runDirectory())).size() > 200 * 1024);
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
                if (!limit->isActive())
                    QSKIP("no file size limit on this system");
            } else {
                protection = std::make_unique<WriteProtection>(folder.path());
                if (!protection->isActive())
                    QSKIP("this file system lets the test's user write whatever its permissions say");
            }
            Backup::run(t.db(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        }
        QCOMPARE(prompts.texts(), QStringList { QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(target) });
        QCOMPARE(prompts.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(prompts.shown.first().icon, Prompts::Icon::Error);
        QCOMPARE(fileBytes(target), old);
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("招聘信息管理_20150307.qzpt") });

        // The database itself is untouched and goes on working.
        QVERIFY(t.db().execute(QStringLiteral("insert into main_qzpt_com (yps) values ('x')")));
        QCOMPARE(t.rows(QStringLiteral("pragma integrity_check")), QStringList { QStringLiteral("ok") });
        QCOMPARE(t.count(), 3001);

        // With room again, the same command replaces the old backup by a whole copy.
        prompts.files.enqueue(target);
        Backup::run(t.db(), prompts, t.runDirectory(), QDate(2015, 3, 7));
        QCOMPARE(prompts.texts().last(), QStringLiteral("数据库备份成功！！！"));
        Database copy;
        QVERIFY(copy.open(target));
        RecordSet rows = copy.query(QStringLiteral("select count(*) from main_qzpt_com"));
        rows.step();
        QCOMPARE(rows.integer(0), 3001);
    }
};

QTEST_GUILESS_MAIN(BackupTest)
#include "BackupTest.moc"
