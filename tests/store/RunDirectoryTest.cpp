#include "RunDirectory.h"
#include "TestFile.h"
#include "WriteProtection.h"

#include <memory>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class RunDirectoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The user's data folder goes under a temporary folder, never into the real home.
        QVERIFY(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
#ifdef Q_OS_WIN
        // Windows names the user's folders itself, whatever the environment says: Qt's test mode
        // puts them under a qttest folder of their own instead.
        QStandardPaths::setTestModeEnabled(true);
#endif
        QCoreApplication::setOrganizationName(QStringLiteral("Yuanfan"));
        QCoreApplication::setApplicationName(QStringLiteral("recruitment"));
    }

    // The kind of copy decides, never what the program folder lets this start write: a portable
    // copy (its marker beside the program) stays beside the program also where that folder cannot
    // be written, and an installed copy keeps its data in the user's data folder also where it
    // could write beside the program (an administrator's start, a per-user install).
    void choosesTheFolderByTheKindOfCopy_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("writable");
        QTest::newRow("portable, writable folder") << true << true;
        QTest::newRow("portable, read-only folder") << true << false;
        QTest::newRow("installed, writable folder") << false << true;
        QTest::newRow("installed, read-only folder") << false << false;
    }

    void choosesTheFolderByTheKindOfCopy()
    {
        QFETCH(bool, portable);
        QFETCH(bool, writable);
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder));
        if (portable) {
            QFile marker(QDir(folder).filePath(RunDirectory::portableMarker()));
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }
        std::unique_ptr<WriteProtection> protection;
        if (!writable) {
            protection = std::make_unique<WriteProtection>(folder);
            if (!protection->isActive())
                QSKIP("this file system lets the test's user write whatever its permissions say");
        }
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#ifdef Q_OS_WIN
        const bool apart = own.contains(QStringLiteral("/qttest/"));
#else
        const bool apart = own.startsWith(m_dataHome.path());
#endif
        QVERIFY2(apart && own.endsWith(QStringLiteral("Yuanfan/recruitment")), qPrintable(own));
        QDir(own).removeRecursively(); // a first start

        QCOMPARE(RunDirectory::isPortable(folder), portable);
        const QString run = RunDirectory::forProgramFolder(folder);
        QCOMPARE(run, portable ? folder : own);
        QCOMPARE(QFileInfo(own).isDir(), !portable);
        // Choosing writes nothing beside the program.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

        // Everything else stays under the run directory: the database and its data folder.
        TestFile db;
        QCOMPARE(db.openInRunDirectory(run), writable || !portable);
        QCOMPARE(QFile::exists(QDir(run).filePath(QStringLiteral("date/hrdate.qzpt"))), writable || !portable);
        QCOMPARE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("date"))), portable && writable);
    }

private:
    QTemporaryDir m_dataHome;
};

QTEST_GUILESS_MAIN(RunDirectoryTest)
#include "RunDirectoryTest.moc"
