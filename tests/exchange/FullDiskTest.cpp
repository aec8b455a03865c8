#include "ExportFile.h"
#include "FailedLinesFile.h"
#include "FileSizeLimit.h"
#include "LookupListFile.h"
#include "RunDirectory.h"
#include "SmallFileSystem.h"
#include "TestDatabase.h"

#include <QtTest>

#include <memory>

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Names of some length, as a list of hiring entities holds them.
QString names(int count)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << QStringLiteral("长名称公司%1有限公司").arg(i, 4, 10, QLatin1Char('0'));
    return all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
}

// Every file the program writes, written on a full disk: the write says it failed, and whatever
// stood under the file's name before stays there whole, with nothing else left beside it. A small
// file fails in the last write of a buffer, a large one in the middle.
class FullDiskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failsLoudlyAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("realDisk"); // a full file system, or a limit on the file's size
        for (const char *kind : { "lookup list", "export", "failed lines", "backup" }) {
            for (const bool large : { false, true }) {
                for (const bool realDisk : { false, true }) {
                    QTest::addRow("%s, %s, %s", kind, large ? "large" : "small",
                        realDisk ? "full file system" : "file size limit")
                        << QString::fromLatin1(kind) << large << realDisk;
                }
            }
        }
    }

    void failsLoudlyAndKeepsTheOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, large);
        QFETCH(bool, realDisk);
        // What a server's store writes to a disk is its backup, with the lists beside it.
        if (TestDatabase::onServer() && kind != QStringLiteral("backup"))
            QSKIP("the file is written alike whatever the store; the file's run covers it");
        TestDatabase t;
        const qint64 room = large ? 1024 * 1024 : 4096;

        std::unique_ptr<SmallFileSystem> disk;
        QTemporaryDir temporary;
        QString folder = temporary.path();
        if (realDisk) {
            disk = std::make_unique<SmallFileSystem>(16 * 1024 * 1024);
            if (!disk->isActive())
                QSKIP("no file system of its own can be mounted here (it takes root and tmpfs)");
            folder = QDir(disk->path()).filePath(QStringLiteral("files"));
            QVERIFY(QDir().mkpath(folder));
        }
        // The single-user file keeps its lists in its data folder.
        TestFile lists;
        if (kind == QStringLiteral("lookup list")) {
            QVERIFY(lists.openInRunDirectory(folder));
            folder = QFileInfo(RunDirectory::databaseFile(folder)).path();
        }
        const QDir dir(folder);
        const QString target = dir.filePath(kind == QStringLiteral("lookup list") ? QStringLiteral("主体.txt")
                : kind == QStringLiteral("backup") ? QStringLiteral("招聘信息管理_20270104.qzpt")
                                                   : QStringLiteral("面试名单.csv"));

        // What is to be written, made before the disk is full.
        std::vector<ImportFailure> failures;
        // Small: more than the room left, less than a file's buffer.
        const int rows = large ? 20000 : 100;
        if (kind == QStringLiteral("failed lines")) {
            for (int i = 0; i < rows; ++i)
                failures.push_back({ i + 2,
                    { QStringLiteral("1月份"), QStringLiteral("1月8日"), QStringLiteral("周五"), QStringLiteral("远帆"),
                        QStringLiteral("小李"), QStringLiteral("应聘者%1").arg(i), QString::number(i),
                        QStringLiteral("刘经理"), QStringLiteral("是"), QStringLiteral("一段备注"),
                        QStringLiteral("否") },
                    LineFault::UnreadableDate });
        } else if (kind == QStringLiteral("backup")) {
            QVERIFY(t.fill(large ? 20000 : 60));
            for (const QString &list : { QStringLiteral("主体"), QStringLiteral("邀约者"), QStringLiteral("面试人") })
                QVERIFY(t.records().saveLookupList(list, names(large ? 60000 : 300)));
        }
        // The old files under the names the command writes.
        QStringList written { target };
        if (kind == QStringLiteral("backup") && TestDatabase::onServer()) {
            for (const QString &list : { QStringLiteral("主体"), QStringLiteral("邀约者"), QStringLiteral("面试人") })
                written << LookupListFile::path(folder, list);
        }
        for (const QString &path : written)
            QVERIFY(writeBytes(path, "old " + path.toUtf8()));
        const QStringList before = dir.entryList(QDir::Files);

        bool ok = true;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (realDisk) {
                QVERIFY(disk->fill(room));
            } else {
                limit = std::make_unique<FileSizeLimit>(room);
                if (!limit->isActive())
                    QSKIP("no file size limit on this system");
            }
            if (kind == QStringLiteral("lookup list")) {
                ok = bool(lists.store().saveLookupList(QStringLiteral("主体"), names(large ? 60000 : 300)));
            } else if (kind == QStringLiteral("export")) {
                ok = ExportFile::write(target, rows, [](int row, QString(&fields)[RecordFields::ExportCount]) {
                    const QString values[11]
                        = { QStringLiteral("1月份"), QStringLiteral("2027-01-04"), QStringLiteral("周一"),
                              QStringLiteral("远帆"), QStringLiteral("小李"), QStringLiteral("应聘者%1").arg(row),
                              QString::number(row), QStringLiteral("刘经理"), QStringLiteral("是"),
                              QStringLiteral("一段不短的备注文字，写满了这一行的未到岗原因"), QStringLiteral("否") };
                    for (int f = 0; f < 11; ++f)
                        fields[f] = values[f];
                });
            } else if (kind == QStringLiteral("failed lines")) {
                ok = FailedLinesFile::write(target, failures);
            } else {
                ok = bool(t.records().copyTo(target));
            }
        }
        QVERIFY2(!ok, "a write on a full disk was reported as done");
        for (const QString &path : written)
            QCOMPARE(fileBytes(path), "old " + path.toUtf8());
        QCOMPARE(dir.entryList(QDir::Files), before);
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "FullDiskTest.moc"
