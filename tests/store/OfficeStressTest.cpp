// Five recruiters on one log for a minute, one of them importing, another backing up: nothing a
// recruiter was told was saved is lost, the history matches, no session is stuck.
#include "OfficeLoad.h"
#include "TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

class OfficeStressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fiveRecruitersForAMinute();
};

void OfficeStressTest::fiveRecruitersForAMinute()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server");
    TestServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    QTemporaryDir work;
    OfficeLoadSettings settings;
    settings.ownerConninfo = server.conninfo();
    settings.makeLogin = [&server](int n) {
        const QString login = server.createLogin(QStringLiteral("recruiter%1").arg(n));
        return std::make_pair(login, server.conninfo(login));
    };
    settings.workFolder = work.path();
    settings.recruiters = 5;
    settings.seconds = qEnvironmentVariableIntValue("OFFICE_STRESS_SECONDS") > 0
        ? qEnvironmentVariableIntValue("OFFICE_STRESS_SECONDS")
        : 60;
    settings.seedRecords = 20000;
    settings.popularRecords = 3; // few, so that colleagues meet on them
    settings.importLines = 20000;
    settings.meanPause = 0.5;
    settings.log = [](const QString &line) { qInfo("%s", qPrintable(line)); };
    const OfficeLoadReport report = runOfficeLoad(settings);
    qInfo("\n%s", qPrintable(report.table()));
    QVERIFY2(report.problems.isEmpty(), qPrintable(report.problems.join(QLatin1Char('\n'))));
    // The run did what it is for: saves of every kind, colleagues meeting on a record, lists that
    // showed colleagues' saves, the import and both backups.
    QVERIFY(report.adds > 0 && report.changes > 0 && report.deletes > 0);
    QVERIFY(report.refused > 0);
    QVERIFY(report.reachSamples > 0);
    QCOMPARE(report.backups, 2);
}

QTEST_GUILESS_MAIN(OfficeStressTest)
#include "OfficeStressTest.moc"
