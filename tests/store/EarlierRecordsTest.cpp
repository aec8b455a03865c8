#include "EarlierRecords.h"
#include "Backup.h"
#include "Database.h"
#include "LookupListFile.h"
#include "RunDirectory.h"
#include "TestDatabase.h"
#include "WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

int recordsIn(const QString &runDirectory)
{
    Database db;
    if (!db.openInRunDirectory(runDirectory))
        return -1;
    RecordSet set = db.query(QStringLiteral("select count(*) from main_qzpt_com"));
    set.step();
    return set.atEnd() ? -1 : int(set.integer(0));
}

void fillLog(const QString &runDirectory, int records)
{
    Database db;
    QVERIFY(db.openInRunDirectory(runDirectory));
    QVERIFY(fillRecords(db, records));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(bytes) == bytes.size());
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class EarlierRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An administrator's start or an earlier version kept the log beside the installed program; the
    // user's data folder is new, or holds the empty log a later start made there. The whole data
    // folder moves in once (the records, a lookup list, a backup); where the program folder cannot
    // be written the files are copied and stay, and are not taken again.
    void takesTheEarlierLogOnce_data()
    {
        QTest::addColumn<bool>("programFolderWritable");
        QTest::addColumn<bool>("emptyLogThere");
        QTest::newRow("writable program folder, no log yet") << true << false;
        QTest::newRow("writable program folder, an empty log") << true << true;
        QTest::newRow("read-only program folder, an empty log") << false << true;
    }

    void takesTheEarlierLogOnce()
    {
        QFETCH(bool, programFolderWritable);
        QFETCH(bool, emptyLogThere);
        QTemporaryDir program;
        QTemporaryDir user;
        fillLog(program.path(), 40);
        const QString list = LookupListFile::path(RunDirectory::dataFolder(program.path()), QStringLiteral("主体"));
        writeFile(list, "甲公司\r\n");
        const QString backup
            = QDir(Backup::folder(program.path())).filePath(QStringLiteral("招聘信息管理_20270101.qzpt"));
        QVERIFY(QDir().mkpath(Backup::folder(program.path())));
        QVERIFY(QFile::copy(RunDirectory::databaseFile(program.path()), backup));
        if (emptyLogThere) {
            Database empty;
            QVERIFY(empty.openInRunDirectory(user.path()));
        }
        std::unique_ptr<WriteProtection> protection;
        if (!programFolderWritable) {
            protection = std::make_unique<WriteProtection>(RunDirectory::dataFolder(program.path()));
            if (!protection->isActive())
                QSKIP("this file system lets the test's user write whatever its permissions say");
        }

        const QString told = EarlierRecords::take(program.path(), user.path());
        QVERIFY2(told.contains(QDir::toNativeSeparators(RunDirectory::databaseFile(program.path()))), qPrintable(told));
        QVERIFY2(told.contains(QDir::toNativeSeparators(RunDirectory::dataFolder(user.path()))), qPrintable(told));
        QCOMPARE(recordsIn(user.path()), 40);
        QCOMPARE(fileBytes(LookupListFile::path(RunDirectory::dataFolder(user.path()), QStringLiteral("主体"))),
            QByteArray("甲公司\r\n"));
        QVERIFY(QFile::exists(QDir(Backup::folder(user.path())).filePath(QFileInfo(backup).fileName())));
        // Moved where it could be, left and said so where it could not.
        QCOMPARE(QFile::exists(RunDirectory::databaseFile(program.path())), !programFolderWritable);
        QCOMPARE(told.contains(QStringLiteral("原来的文件留在程序文件夹里")), !programFolderWritable);

        // Once: the next start finds nothing new.
        QCOMPARE(EarlierRecords::take(program.path(), user.path()), QString());
        QCOMPARE(recordsIn(user.path()), 40);
    }

    // Both places hold records: neither log changes, the earlier one is kept among the backups of
    // the user's log, and the user is told where each is.
    void keepsBothLogsWhenBothHoldRecords()
    {
        QTemporaryDir program;
        QTemporaryDir user;
        fillLog(program.path(), 12);
        fillLog(user.path(), 30);
        const QByteArray earlier = fileBytes(RunDirectory::databaseFile(program.path()));
        const QByteArray current = fileBytes(RunDirectory::databaseFile(user.path()));

        const QString told = EarlierRecords::take(program.path(), user.path());
        QCOMPARE(fileBytes(RunDirectory::databaseFile(user.path())), current);
        QCOMPARE(fileBytes(RunDirectory::databaseFile(program.path())), earlier);
        const QStringList kept = QDir(Backup::folder(user.path())).entryList({ QStringLiteral("*.qzpt") });
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(QDir(Backup::folder(user.path())).filePath(kept.first())), earlier);
        QVERIFY2(told.contains(kept.first()), qPrintable(told));
        QVERIFY2(told.contains(QDir::toNativeSeparators(RunDirectory::databaseFile(user.path()))), qPrintable(told));
        QCOMPARE(EarlierRecords::take(program.path(), user.path()), QString());
    }

    // A backup beside the program whose name the user's backup folder has already: neither is
    // overwritten, the one beside the program stays there and is named.
    void sameNamedBackupStaysAndIsNamed()
    {
        QTemporaryDir program;
        QTemporaryDir user;
        fillLog(program.path(), 5);
        const QString name = QStringLiteral("招聘信息管理_20270101.qzpt");
        const QString earlierBackup = QDir(Backup::folder(program.path())).filePath(name);
        const QString userBackup = QDir(Backup::folder(user.path())).filePath(name);
        writeFile(earlierBackup, "earlier");
        writeFile(userBackup, "user's");

        const QString told = EarlierRecords::take(program.path(), user.path());
        QCOMPARE(recordsIn(user.path()), 5);
        QCOMPARE(fileBytes(userBackup), QByteArray("user's"));
        QCOMPARE(fileBytes(earlierBackup), QByteArray("earlier"));
        QVERIFY2(told.contains(QDir::toNativeSeparators(earlierBackup)), qPrintable(told));
    }

    // A portable copy's own folder, and an installed copy with nothing beside it: nothing to take.
    void nothingToTake()
    {
        QTemporaryDir program;
        QTemporaryDir user;
        fillLog(program.path(), 3);
        QCOMPARE(EarlierRecords::take(program.path(), program.path()), QString());
        QCOMPARE(EarlierRecords::take(user.path(), program.path()), QString());
        QVERIFY(!QFile::exists(EarlierRecords::notePath(program.path())));
    }
};

QTEST_GUILESS_MAIN(EarlierRecordsTest)
#include "EarlierRecordsTest.moc"
