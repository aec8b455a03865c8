// The counts behind the ratio charts over generated databases of 100,000 and 1,000,000 records: the
// monthly chart's grouped pass over all records, with and without a measure, and the range chart's
// yes/no count of one year.
//
// Yardstick: the sqlite3 tool doing the same raw work on the same file. Write the file with
// "generate 1000000 RUNDIR", then time, on RUNDIR/date/hrdate.qzpt, each with its output sent to
// /dev/null:
//   monthly:  sqlite3 FILE "select addtime, count(*) from main_qzpt_com where id>0
//                           and (substr(addtime,1,4)='2016' or +addtime<'0') group by addtime"
//   measured: sqlite3 FILE "select addtime, count(*) from main_qzpt_com where id>0
//                           and (yndg is null or not (yndg='是'))
//                           and (substr(addtime,1,4)='2016' or +addtime<'0') group by addtime"
//   range:    sqlite3 FILE "select coalesce(sum(case when yndg='是' then 1 else 0 end),0), count(*)
//                           from main_qzpt_com where addtime>='2016-01-01' and addtime<'2017-01-01'"

#include "ChartCounts.h"
#include "Database.h"
#include "RecordGenerator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct Data {
    QTemporaryDir dir;
    Database db;
    explicit Data(int records)
    {
        RecordGenerator::createDatabase(dir.path(), records);
        db.openInRunDirectory(dir.path());
    }
};

Database &store(int records)
{
    static std::map<int, std::unique_ptr<Data>> stores;
    std::unique_ptr<Data> &data = stores[records];
    if (!data)
        data = std::make_unique<Data>(records);
    return data->db;
}

void monthly(benchmark::State &state, MonthlyMeasure measure)
{
    Database &db = store(int(state.range(0)));
    for (auto _ : state) {
        const auto counts = ChartCounts::monthly(db, 2016, measure);
        if (!counts) {
            state.SkipWithError("query failed");
            break;
        }
        int total = 0;
        for (int count : *counts)
            total += count;
        state.counters["counted"] = total;
    }
}

void BM_MonthlyAll(benchmark::State &state)
{
    monthly(state, MonthlyMeasure::All);
}

void BM_MonthlyNotArrived(benchmark::State &state)
{
    monthly(state, MonthlyMeasure::NotArrived);
}

void BM_RangeArrivedOneYear(benchmark::State &state)
{
    Database &db = store(int(state.range(0)));
    for (auto _ : state) {
        const auto range
            = ChartCounts::range(db, QDate(2016, 1, 1), QDate(2016, 12, 31), ChartCounts::RangeMeasure::Arrived);
        if (!range) {
            state.SkipWithError("query failed");
            break;
        }
        state.counters["counted"] = range->yes + range->no;
    }
}

}

BENCHMARK(BM_MonthlyAll)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_MonthlyNotArrived)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RangeArrivedOneYear)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
