// Times the deletion of many selected rows the way the window runs it (the confirmation answered,
// the list read again once at the end) beside the sqlite3 tool deleting the same ids in one
// statement: delete_bench RUNDIR [COUNT] [EVERY]. The database in RUNDIR is changed: run it on a
// copy. COUNT rows (66788 unless told), every EVERYth row of the list from the top (14 unless told).

#include "Database.h"
#include "Deletion.h"
#include "EditorSession.h"
#include "Prompts.h"
#include "RecordListController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#ifdef HAVE_SERVER
#include "PgConnection.h"
#include "PgRecords.h"
#include "RunDirectory.h"
#include "ServerUpload.h"
#endif

#include <memory>

#include <cstdio>

namespace {
// Answers OK to the question and counts what else it was asked to show.
struct Answering : Prompts {
    int messages = 0;
    bool message(const QString &, const QString &, Icon, Buttons) override
    {
        ++messages;
        return true;
    }
    QString chooseFile(const FileDialogRequest &) override { return QString(); }
};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: delete_bench RUNDIR [COUNT] [EVERY]\n");
        return 2;
    }
    const QString runDirectory = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 66788;
    const int every = argc > 3 ? std::atoi(argv[3]) : 14;
    std::unique_ptr<RecordStore> store = std::make_unique<Database>();
#ifdef HAVE_SERVER
    const QString server = qEnvironmentVariable("DELETE_BENCH_SERVER");
    if (!server.isEmpty()) {
        PgConnection maintenance;
        if (!maintenance.open(server))
            return 1;
        maintenance.execute("drop database if exists delete_bench with (force)");
        if (!maintenance.execute("create database delete_bench").ok())
            return 1;
        const QString log = server + QStringLiteral(" dbname=delete_bench");
        PgConnection uploading;
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        if (!uploading.open(log)
            || ServerUpload::run(RunDirectory::databaseFile(runDirectory), uploading, out, err) != 0) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(errText));
            return 1;
        }
        uploading.execute("vacuum analyze");
        store = std::make_unique<PgRecords>(log);
    }
#endif
    RecordStore &db = *store;
    if (!db.openInRunDirectory(runDirectory))
        return 1;
    Answering prompts;
    RecordListController list(db, prompts);
    list.reload({ true, QString() });
    const int before = list.model()->rowCount();
    QList<int> rows;
    for (int row = 0; row < before && rows.size() < count; row += every)
        rows << row;
    EditorSession session { db, prompts, list, runDirectory };
    QElapsedTimer timer;
    timer.start();
    Deletion::deleteSelected(session, rows);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("deleted %lld of %d rows (%d left) in %.1f ms, %d messages\n", qint64(rows.size()), before,
        list.model()->rowCount(), ms, prompts.messages);
    return 0;
}
