// Reload costs over a generated database (RECORDS records, a million by default): reading every row
// on the worker in the default order and sorted by a Chinese text column, and the part that runs on
// the user-interface thread, handing the rows to the list.

#include "Database.h"
#include "Prompts.h"
#include "RecordGenerator.h"
#include "RecordListController.h"
#include "RecordListModel.h"
#include "RecordLoader.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

struct Data {
    QTemporaryDir dir;
    Database db;
    int records = qEnvironmentVariableIntValue("RECORDS") > 0 ? qEnvironmentVariableIntValue("RECORDS") : 1000000;
    Data()
    {
        RecordGenerator::createDatabase(dir.path(), records);
        db.openInRunDirectory(dir.path());
    }
};

Data &data()
{
    static Data d;
    return d;
}

void load(benchmark::State &state, ViewKind view, int sortColumn, SortDirection direction)
{
    ViewState vs;
    vs.kind = view;
    vs.sortColumn = sortColumn;
    vs.sortDirection = direction;
    const ListReading query = ListViews::build(vs, QDate(2015, 1, 1), QDate(2015, 12, 31));
    // This thread stands for the reload's worker, and the pool for the other thread of the list's
    // pool, which a sort in memory borrows.
    QThreadPool helpers;
    helpers.setMaxThreadCount(1);
    for (auto _ : state) {
        LoadResult result = RecordLoader::load(data().db, query, {}, &helpers);
        benchmark::DoNotOptimize(result.rows.size());
        state.counters["rows"] = result.rows.size();
    }
}

void BM_LoadNewestFirst(benchmark::State &state)
{
    load(state, ViewKind::All, 0, SortDirection::Descending);
}
void BM_LoadSortedByApplicant(benchmark::State &state)
{
    load(state, ViewKind::All, 6, SortDirection::Ascending);
}
void BM_LoadSortedByDate(benchmark::State &state)
{
    load(state, ViewKind::All, 2, SortDirection::Descending);
}
void BM_LoadNotArrived(benchmark::State &state)
{
    load(state, ViewKind::NotArrived, 0, SortDirection::Descending);
}
void BM_LoadDateRange(benchmark::State &state)
{
    load(state, ViewKind::DateRange, 0, SortDirection::Descending);
}

// The user-interface thread's share of a reload: the rows go into the model under a visible view.
void BM_ShowRows(benchmark::State &state)
{
    ViewState vs;
    const ListReading query = ListViews::build(vs, QDate(), QDate());
    RecordListModel model;
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.setModel(&model);
    view.resize(1002, 552);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        LoadResult result = RecordLoader::load(data().db, query);
        model.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        model.setRows(std::move(result.rows));
        QCoreApplication::processEvents();
    }
}

// A user who clicks three view entries in a row over a list sorted by applicant: the older reloads
// are cancelled, even in the middle of SQLite's sort, so the wait is about that of one reload.
class SilentPrompts : public Prompts {
public:
    bool message(const QString &, const QString &, Icon, Buttons) override { return true; }
    QString chooseFile(const FileDialogRequest &) override { return QString(); }
};

void overlapped(benchmark::State &state, int reloads)
{
    SilentPrompts prompts;
    RecordListController list(data().db, prompts);
    list.headerClicked(6);
    const ViewKind views[] { ViewKind::All, ViewKind::NotArrived, ViewKind::All };
    for (auto _ : state) {
        for (int i = 0; i < reloads; ++i)
            list.showView(views[i]);
        while (list.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_OneSortedViewReload(benchmark::State &state)
{
    overlapped(state, 1);
}
void BM_ThreeOverlappingSortedViewReloads(benchmark::State &state)
{
    overlapped(state, 3);
}

}

BENCHMARK(BM_OneSortedViewReload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_ThreeOverlappingSortedViewReloads)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_LoadNewestFirst)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LoadSortedByApplicant)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_LoadSortedByDate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LoadNotArrived)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LoadDateRange)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_ShowRows)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
