// Reads one reload's rows the way the list does and prints how long it took, for profiling with
// perf or callgrind: load_once RUNDIR [VIEW] [SORTCOLUMN] [SEARCHTEXT]. VIEW is a view filter
// (未到岗 …) or a search field (电话号码 …); SORTCOLUMN a list column sorted descending.

#include "Database.h"
#include "RecordLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_once RUNDIR [VIEW] [SORTCOLUMN] [SEARCHTEXT]\n");
        return 2;
    }
    Database db;
    if (!db.openInRunDirectory(QString::fromLocal8Bit(argv[1])))
        return 1;
    ViewState state;
    // A view entry ("未到岗") or a search field's caption ("电话号码", with the text below).
    if (argc > 2) {
        const QString view = QString::fromLocal8Bit(argv[2]);
        if (const std::optional<ViewKind> kind = ListViews::viewOfEntry(view))
            state.kind = *kind;
        for (RecordFields::Field field : ListViews::searchFields()) {
            if (ListViews::searchCaption(field) == view) {
                state.kind = ViewKind::FieldSearch;
                state.searchField = field;
            }
        }
    }
    if (argc > 3)
        state.sortColumn = std::atoi(argv[3]);
    if (argc > 4)
        state.searchText = QString::fromLocal8Bit(argv[4]);
    QElapsedTimer timer;
    timer.start();
    const LoadResult result = RecordLoader::load(db, ListViews::build(state, QDate(), QDate()));
    std::printf("%d rows in %.1f ms\n", result.rows.size(), timer.nsecsElapsed() / 1e6);
    return result.ok ? 0 : 1;
}
