// Times the upload of a single-user log to a server beside its yardstick, psql's \copy of the same
// rows from a text file prepared beforehand, into the same server: upload_bench CONNINFO [RECORDS]
// [RUNS]. CONNINFO names the server's maintenance database (as a superuser: each run creates a
// database of its own there and drops it again). upload_bench.sh starts a throw-away server for it.
// Both sides load into an empty log whose tables exist already; ours reads the file, converts its
// texts and copies, psql copies what is already text. A third run puts the same text into a plain
// table of text columns, the speed of the data itself. Runs alternate; medians are printed.

#include "Database.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "RecordGenerator.h"
#include "RunDirectory.h"
#include "ServerUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray columns = "id, addtime, zt, yys, yps, tel, msr, yndg, bs, yngs";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A new, empty log on the server: a database of its own with the log's tables.
bool freshLog(PgConnection &server, const QString &name, const QString &conninfo, PgConnection &log)
{
    server.execute("drop database if exists " + server.identifier(name) + " with (force)");
    if (!server.execute("create database " + server.identifier(name)).ok() || !log.open(conninfo))
        return false;
    return PgSchema::ensure(log).ok();
}

bool runPsql(const QString &conninfo, const QString &command)
{
    QProcess psql;
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), conninfo, QStringLiteral("-c"), command });
    return psql.waitForFinished(-1) && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: upload_bench CONNINFO [RECORDS] [RUNS]\n");
        return 2;
    }
    const QString serverInfo = QString::fromLocal8Bit(argv[1]);
    const int records = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

    PgConnection server;
    if (!server.open(serverInfo)) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(server.errorMessage()));
        return 1;
    }
    server.execute("set client_min_messages = warning"); // no notice for a database not there to drop
    QTemporaryDir work;
    if (!RecordGenerator::createDatabase(work.path(), records)) {
        std::fprintf(stderr, "could not generate the records\n");
        return 1;
    }
    const QString file = RunDirectory::databaseFile(work.path());
    const QString text = QDir(work.path()).filePath(QStringLiteral("records.copy"));
    const QString name = QStringLiteral("upload_bench_%1").arg(QCoreApplication::applicationPid());
    // A keyword given twice counts as given last.
    const QString logInfo = serverInfo + QStringLiteral(" dbname=") + name;

    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> plain;
    // Run 0 warms the caches and writes psql's text file from what the upload stored; unmeasured.
    for (int run = 0; run <= runs; ++run) {
        PgConnection log;
        if (!freshLog(server, name, logInfo, log))
            return 1;
        QElapsedTimer timer;
        timer.start();
        if (ServerUpload::run(file, log, out, err) != 0) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(errText));
            return 1;
        }
        const double ourSeconds = timer.nsecsElapsed() / 1e9;
        if (run == 0
            && !runPsql(logInfo,
                QStringLiteral("\\copy (select %1 from main_qzpt_com order by id) to '%2'")
                    .arg(QString::fromLatin1(columns), text))) {
            std::fprintf(stderr, "psql could not write the text file\n");
            return 1;
        }
        log.close();

        if (!freshLog(server, name, logInfo, log))
            return 1;
        log.close();
        timer.restart();
        if (!runPsql(logInfo,
                QStringLiteral("\\copy main_qzpt_com (%1) from '%2'").arg(QString::fromLatin1(columns), text))) {
            std::fprintf(stderr, "psql's \\copy failed\n");
            return 1;
        }
        const double psqlSeconds = timer.nsecsElapsed() / 1e9;

        // The speed of the data itself: the same rows into a plain table of text columns, without
        // key, index or trigger.
        if (!freshLog(server, name, logInfo, log))
            return 1;
        const bool plainMade
            = log.execute("create table plain_copy (id integer, addtime text, zt text, yys text, yps text, tel text, "
                          "msr text, yndg text, bs text, yngs text)")
                  .ok();
        log.close();
        timer.restart();
        if (!plainMade
            || !runPsql(
                logInfo, QStringLiteral("\\copy plain_copy (%1) from '%2'").arg(QString::fromLatin1(columns), text))) {
            std::fprintf(stderr, "psql's \\copy into a plain table failed\n");
            return 1;
        }
        const double plainSeconds = timer.nsecsElapsed() / 1e9;
        if (run > 0) {
            ours.push_back(ourSeconds);
            theirs.push_back(psqlSeconds);
            plain.push_back(plainSeconds);
        }
        std::printf("run %d%s: upload %.2f s, psql \\copy into the log %.2f s, into a plain table %.2f s\n", run,
            run == 0 ? " (warm-up)" : "", ourSeconds, psqlSeconds, plainSeconds);
    }
    server.execute("drop database if exists " + server.identifier(name) + " with (force)");
    const double a = median(ours);
    const double b = median(theirs);
    const double c = median(plain);
    std::printf("upload of %d records (medians of %d): ours %.2f s; psql \\copy into the log %.2f s (ratio %.2f), "
                "into a plain table %.2f s (ratio %.2f)\n",
        records, runs, a, b, a / b, c, a / c);
    return 0;
}
