#include "RunDirectory.h"
#include "Database.h"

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

    // programFolder: "own" is a folder of its own; "under a file" has a file where one of its
    // parents should be, which nobody can write into, administrators included; "read-only" is
    // taken away from the owner by its permissions, which stops everybody but an administrator.
    void choosesTheFolder_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<bool>("besideTheProgram");
        QTest::newRow("a writable folder of its own") << "own" << true;
        QTest::newRow("a folder under a file") << "under a file" << false;
        QTest::newRow("a read-only folder") << "read-only" << false;
    }

    void choosesTheFolder()
    {
        QFETCH(QString, programFolder);
        QFETCH(bool, besideTheProgram);
        QTemporaryDir dir;
        const QString program = QDir(dir.path()).filePath(QStringLiteral("program"));
        QString folder = program;
        if (programFolder == QStringLiteral("under a file")) {
            QFile blocker(program);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = QDir(program).filePath(QStringLiteral("bin"));
        } else {
            QVERIFY(QDir().mkpath(program));
        }
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        if (programFolder == QStringLiteral("read-only")) {
            QVERIFY(QFile::setPermissions(
                program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
            QFile tryIt(QDir(program).filePath(QStringLiteral("x")));
            if (tryIt.open(QIODevice::WriteOnly)) {
                tryIt.remove();
                QSKIP("permissions do not stop this user (an administrator); the folder under a file covers it");
            }
        }

        const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#ifdef Q_OS_WIN
        const bool apart = own.contains(QStringLiteral("/qttest/"));
#else
        const bool apart = own.startsWith(m_dataHome.path());
#endif
        QVERIFY2(apart && own.endsWith(QStringLiteral("Yuanfan/recruitment")), qPrintable(own));
        QDir(own).removeRecursively(); // a first start

        const QString run = RunDirectory::forProgramFolder(folder);
        QCOMPARE(run, besideTheProgram ? folder : own);
        QCOMPARE(QFileInfo(own).isDir(), !besideTheProgram);
        // Trying leaves nothing behind.
        if (besideTheProgram)
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        // Everything else stays under the run directory: the database and its data folder.
        Database db;
        QVERIFY(db.openInRunDirectory(run));
        QVERIFY(QFile::exists(QDir(run).filePath(QStringLiteral("date/hrdate.qzpt"))));
    }

private:
    QTemporaryDir m_dataHome;
};

QTEST_GUILESS_MAIN(RunDirectoryTest)
#include "RunDirectoryTest.moc"
