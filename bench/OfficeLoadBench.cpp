// An office on one shared log: twenty recruiters for ten minutes unless told otherwise, on the
// server whose superuser's connection string is the first argument (office_load.sh starts a
// throw-away one). Prints the run's table; exits 1 when anything was lost or stuck.
//   office_load CONNINFO [--recruiters N] [--seconds S] [--seed N] [--import LINES] [--pause S]
//                [--changes fetch|whole]
// --changes whole: every colleague's change makes a list read its whole view, as before the lists
// fetched the changed records.
#include "OfficeLoad.h"
#include "PgConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr,
            "usage: office_load CONNINFO [--recruiters N] [--seconds S] [--seed N] [--import LINES] [--pause S] "
            "[--changes fetch|whole]\n");
        return 2;
    }
    OfficeLoadSettings settings;
    settings.ownerConninfo = arguments.at(1);
    for (int i = 2; i + 1 < arguments.size(); i += 2) {
        const QString option = arguments.at(i);
        const QString value = arguments.at(i + 1);
        if (option == QLatin1String("--recruiters"))
            settings.recruiters = value.toInt();
        else if (option == QLatin1String("--seconds"))
            settings.seconds = value.toInt();
        else if (option == QLatin1String("--seed"))
            settings.seedRecords = value.toInt();
        else if (option == QLatin1String("--import"))
            settings.importLines = value.toInt();
        else if (option == QLatin1String("--pause"))
            settings.meanPause = value.toDouble();
        else if (option == QLatin1String("--changes"))
            settings.fetchChanges = value != QLatin1String("whole");
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    PgConnection server;
    if (!server.open(settings.ownerConninfo)) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(server.errorMessage()));
        return 2;
    }
    settings.makeLogin = [&](int n) {
        const QString login = QStringLiteral("office_recruiter_%1").arg(n);
        if (!server.execute("create role " + server.identifier(login) + " login").ok())
            return std::make_pair(QString(), QString());
        return std::make_pair(login, settings.ownerConninfo + QStringLiteral(" user=") + login);
    };
    QTemporaryDir work;
    settings.workFolder = work.path();
    settings.log = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    const OfficeLoadReport report = runOfficeLoad(settings);
    std::printf("%s", qPrintable(report.table()));
    return report.problems.isEmpty() ? 0 : 1;
}
