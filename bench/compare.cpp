// Times the program's heavy operations on generated databases beside the sqlite3 command-line tool
// doing the same work on the same file in the same run, and prints one table per size: operation,
// records, our median, sqlite3's median, their ratio, the target and whether it is met. The ratio
// targets are those of a million records; at smaller sizes only the reloads have one (under 100 ms).
//
//   compare [--sizes 100000,1000000] [--runs 5] [--cache DIR] [--program PATH] [--sqlite3 PATH]
//           [--only start,filter,search,sort,export,import,workbook,chart,report]
//
// The databases are generated once into the cache folder and reused. Each operation runs once
// unmeasured on both sides (to warm the file cache), then `runs` times, ours and sqlite3's in turn;
// the table shows medians. sqlite3's output goes to /dev/null, and so does anything our process
// would print. Run it on a quiet machine: both cores are used.

#include "ChildProcess.h"
#include "CsvImport.h"
#include "Database.h"
#include "ExportFile.h"
#include "ImportFile.h"
#include "RecordGenerator.h"
#include "RecordLoader.h"
#include "RunDirectory.h"
#include "Trials.h"
#include "ViewState.h"
#include "WorkbookExport.h"

#ifdef HAVE_CHART_COUNTS
#include "ChartCounts.h"
#endif
#ifdef HAVE_CHART_WINDOW
#include "Prompts.h"
#include "RatioChartWindow.h"

#include <QApplication>
#include <QPieSeries>
#include <QPieSlice>
#endif
#include "ReportCounts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Trials::median;
using Trials::Medians;
using Trials::progress;
using Trials::Sample;
using Trials::timed;
using Trials::Trial;

struct Options {
    std::vector<int> sizes;
    int runs = 5;
    QString cache;
    QString program;
    QString sqlite3;
    QStringList only;
    bool keep = false; // keep the work folder (exports, copies, the children's standard error)
    bool wants(const QString &key) const { return only.isEmpty() || only.contains(key); }
};

struct TableLine {
    QString operation;
    int records = 0;
    QString ours;
    QString theirs;
    QString ratio;
    QString target;
    QString met;
    QString note;
};

// A line whose operation could not be timed: ours says why.
TableLine untimedLine(const QString &operation, int records, const QString &ours, const QString &target)
{
    const QString none = QStringLiteral("-");
    return { operation, records, ours, none, none, target, QStringLiteral("no"), QString() };
}

// Everything one size's comparison works with.
struct Bench {
    Bench(const Options &o, int n)
        : options(o)
        , records(n)
    {
    }
    const Options &options;
    int records = 0;
    QString databaseFile; // the cached database, never written
    QString work; // a temporary folder for copies, exports and the program's run directories
    QString errorLog; // where the children's standard error goes
    Database db; // our connection to the cached database, for the in-process operations
    std::vector<TableLine> table;
    QString exportFile; // the export of all rows, the input of the import
};

// One unmeasured run of each side, then the measured runs in turn: ours, sqlite3's, ours …
Medians alternate(Bench &bench, const QString &name, const Trial &ours, const Trial &theirs)
{
    return Trials::alternate(QStringLiteral("%1, %2 records").arg(name).arg(bench.records), QStringLiteral("sqlite3"),
        bench.options.runs, ours, theirs);
}

// The ratio targets hold for a million records; a smaller database has one target, for reloads:
// each under 100 ms. Other operations are only shown there.
bool ratioTargetsApply(const Bench &bench)
{
    return bench.records >= 1000000;
}

enum class Kind { Other, Reload };

void addTimed(Bench &bench, const QString &operation, const Medians &m, double target, Kind kind = Kind::Other)
{
    TableLine line;
    line.operation = operation;
    line.records = bench.records;
    const bool byRatio = ratioTargetsApply(bench);
    line.target = byRatio ? QStringLiteral("≤ %1").arg(target)
                          : (kind == Kind::Reload ? QStringLiteral("< 100 ms") : QStringLiteral("-"));
    line.note = m.note;
    if (m.ours < 0 || m.theirs <= 0) {
        line.ours = line.theirs = line.ratio = QStringLiteral("failed");
        line.met = QStringLiteral("no");
    } else {
        const double ratio = m.ours / m.theirs;
        line.ours = QStringLiteral("%1 ms").arg(m.ours, 0, 'f', 1);
        line.theirs = QStringLiteral("%1 ms").arg(m.theirs, 0, 'f', 1);
        line.ratio = QString::number(ratio, 'f', 2);
        const bool met = byRatio ? ratio <= target : m.ours < 100;
        line.met = !byRatio && kind == Kind::Other ? QStringLiteral("-")
            : met                                  ? QStringLiteral("yes")
                                                   : QStringLiteral("NO");
    }
    bench.table.push_back(line);
}

Sample sqlite3(Bench &bench, const QString &file, const QStringList &arguments)
{
    const ChildProcess::Result r
        = ChildProcess::run(bench.options.sqlite3, QStringList { file } + arguments, {}, {}, bench.errorLog);
    if (!r.finished || r.exitCode != 0)
        return {};
    return { r.nanoseconds, QString() };
}

Trial sqlite3Trial(Bench &bench, const QString &sql)
{
    return [&bench, sql] { return sqlite3(bench, bench.databaseFile, { sql }); };
}

QString rowsNote(const LoadResult &result)
{
    if (!result.ok)
        return QStringLiteral("query failed");
    return QStringLiteral("%1 rows").arg(result.rows.size());
}

// The reading work of a reload for a view state, as the list controller does it on a worker of its
// pool of two threads, whose other thread a sort in memory borrows. When the reload gains steps,
// they belong here.
LoadResult reloadRows(Database &db, const ViewState &state, const QDate &first = {}, const QDate &last = {})
{
    const ListReading query = ListViews::build(state, first, last);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    LoadResult result;
    pool.start([&] { result = RecordLoader::load(db, query, {}, &pool); });
    pool.waitForDone();
    return result;
}

Trial reloadTrial(Bench &bench, const ViewState &state, const QDate &first = {}, const QDate &last = {})
{
    return [&bench, state, first, last] {
        LoadResult result;
        Sample s = timed([&] {
            result = reloadRows(bench.db, state, first, last);
            return rowsNote(result);
        });
        if (!result.ok)
            s.nanoseconds = -1;
        return s;
    };
}

bool copyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The real executable in a run directory of its own, from process start until the status bar shows
// the summary of all records and the program has ended as when its window is closed right then
// (RECRUITMENT_QUIT_WHEN_LISTED=1). The memory per listed record is the peak resident size of whole
// runs that list, sort, filter and search (RECRUITMENT_QUIT_WHEN_LISTED=2), beside that of the same
// runs over an empty database.
void compareStart(Bench &bench)
{
    const QString runDirectory = bench.work + QStringLiteral("/program");
    const QString emptyDirectory = bench.work + QStringLiteral("/empty");
    const QString program = runDirectory + QStringLiteral("/") + QFileInfo(bench.options.program).fileName();
    const QString emptyProgram = emptyDirectory + QStringLiteral("/") + QFileInfo(bench.options.program).fileName();
    const QString file = RunDirectory::databaseFile(runDirectory);
    QDir().mkpath(RunDirectory::dataFolder(emptyDirectory));
    // Each copy is a portable one, which keeps its records beside itself: its marker goes with it.
    const auto marker = [](const QString &folder) {
        QFile file(QDir(folder).filePath(RunDirectory::portableMarker()));
        return file.open(QIODevice::WriteOnly);
    };
    if (!copyFile(bench.options.program, program) || !copyFile(bench.options.program, emptyProgram)
        || !marker(runDirectory) || !marker(emptyDirectory) || !copyFile(bench.databaseFile, file)
        || !Database::createEmpty(RunDirectory::databaseFile(emptyDirectory))) {
        progress(QStringLiteral("cannot prepare the program's run directories under %1").arg(bench.work));
        bench.table.push_back(untimedLine(
            QStringLiteral("start to full list"), bench.records, QStringLiteral("failed"), QStringLiteral("≤ 0.75")));
        return;
    }
    const auto start = [&](const QString &path, int quitWhenListed, std::vector<qint64> *peaksSeen) {
        const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=offscreen"),
            QStringLiteral("RECRUITMENT_QUIT_WHEN_LISTED=%1").arg(quitWhenListed) };
        const ChildProcess::Result r = ChildProcess::run(path, {}, environment, {}, bench.errorLog, 300);
        if (!r.finished || r.exitCode != 0)
            return Sample {};
        if (peaksSeen)
            peaksSeen->push_back(r.peakResidentBytes);
        return Sample { r.nanoseconds, QStringLiteral("peak %1 MB").arg(r.peakResidentBytes / 1e6, 0, 'f', 1) };
    };
    const Medians m = alternate(
        bench, QStringLiteral("start to full list"), [&] { return start(program, 1, nullptr); },
        [&] { return sqlite3(bench, file, { QStringLiteral("select * from main_qzpt_com order by id desc") }); });
    addTimed(bench, QStringLiteral("start to full list"), m, 0.75);

    // The list, a sort, a filter and a search in one run, over the records and over none.
    progress(QStringLiteral("program listing, sorting, filtering and searching: %1 runs over the records and over "
                            "an empty database")
                 .arg(bench.options.runs));
    std::vector<qint64> peaks;
    std::vector<qint64> emptyPeaks;
    for (int i = 0; i < bench.options.runs; ++i) {
        start(program, 2, &peaks);
        start(emptyProgram, 2, &emptyPeaks);
    }
    TableLine line;
    line.operation = QStringLiteral("peak memory per listed record");
    line.records = bench.records;
    line.theirs = line.ratio = QStringLiteral("-");
    line.target = ratioTargetsApply(bench) ? QStringLiteral("≤ 150 B") : QStringLiteral("-");
    if (int(peaks.size()) != bench.options.runs || int(emptyPeaks.size()) != bench.options.runs) {
        line.ours = QStringLiteral("failed");
        line.met = QStringLiteral("no");
    } else {
        const double listed = median(peaks);
        const double empty = median(emptyPeaks);
        const double perRecord = (listed - empty) / bench.records;
        line.ours = QStringLiteral("%1 B").arg(perRecord, 0, 'f', 0);
        line.met = !ratioTargetsApply(bench) ? QStringLiteral("-")
            : perRecord <= 150               ? QStringLiteral("yes")
                                             : QStringLiteral("NO");
        line.note = QStringLiteral("peak %1 MB, empty %2 MB").arg(listed / 1e6, 0, 'f', 1).arg(empty / 1e6, 0, 'f', 1);
    }
    bench.table.push_back(line);
}

ViewState viewState(ViewKind view, int sortColumn = 0)
{
    ViewState state;
    state.kind = view;
    state.sortColumn = sortColumn;
    state.sortDirection = SortDirection::Descending; // a first click sorts descending
    return state;
}

ViewState fieldSearch(RecordFields::Field field, const QString &text)
{
    ViewState state = viewState(ViewKind::FieldSearch);
    state.searchField = field;
    state.searchText = text;
    return state;
}

void compareReloads(Bench &bench)
{
    const Options &o = bench.options;
    if (o.wants(QStringLiteral("filter"))) {
        const QString name = QStringLiteral("view filter 未到岗");
        addTimed(bench, name,
            alternate(bench, name, reloadTrial(bench, viewState(ViewKind::NotArrived)),
                sqlite3Trial(bench,
                    QStringLiteral("select * from main_qzpt_com where yndg<>'是' or yndg is null order by id desc"))),
            0.75, Kind::Reload);
    }
    if (o.wants(QStringLiteral("search"))) {
        const QString name = QStringLiteral("field search 电话号码 / 138");
        addTimed(bench, name,
            alternate(bench, name, reloadTrial(bench, fieldSearch(RecordFields::Telephone, QStringLiteral("138"))),
                sqlite3Trial(
                    bench, QStringLiteral("select * from main_qzpt_com where tel like '%138%' order by id desc"))),
            0.75, Kind::Reload);
    }
    if (o.wants(QStringLiteral("search"))) {
        // The date boxes over one year of the ten the generated records span; the yardstick compares
        // the stored texts, which is all it takes where every date has the stored form.
        const QString name = QStringLiteral("date-range search, 2016");
        addTimed(bench, name,
            alternate(bench, name,
                reloadTrial(bench, viewState(ViewKind::DateRange), QDate(2016, 1, 1), QDate(2016, 12, 31)),
                sqlite3Trial(bench,
                    QStringLiteral("select * from main_qzpt_com where addtime >= '2016-01-01' and addtime < "
                                   "'2017-01-01' order by id desc"))),
            0.75, Kind::Reload);
    }
    if (o.wants(QStringLiteral("sort"))) {
        // List columns 7 and 4: 电话号码 (tel) and 主体 (zt).
        const struct {
            const char *caption;
            int column;
            const char *field;
        } sorts[] = { { "电话号码", 7, "tel" }, { "主体", 4, "zt" } };
        for (const auto &s : sorts) {
            const QString name = QStringLiteral("sort %1, first click").arg(QString::fromUtf8(s.caption));
            addTimed(bench, name,
                alternate(bench, name, reloadTrial(bench, viewState(ViewKind::All, s.column)),
                    sqlite3Trial(bench,
                        QStringLiteral("select * from main_qzpt_com order by %1 desc, id desc")
                            .arg(QLatin1String(s.field)))),
                0.5, Kind::Reload);
        }
    }
}

// The export command reads the rows of the current view and writes them; the yardstick prints the
// same query as CSV.
Sample exportOnce(Bench &bench)
{
    bool ok = false;
    int lines = 0;
    Sample s = timed([&] {
        const LoadResult result = reloadRows(bench.db, ViewState());
        // As the command does: it counts what a GBK reader could not read as it writes.
        OutsideGbk outside;
        ok = result.ok && ExportFile::writeRows(bench.exportFile, result.rows, &outside);
        lines = result.rows.size();
        return QString();
    });
    if (!ok)
        s.nanoseconds = -1;
    s.note = QStringLiteral("%1 lines, %2 MB").arg(lines).arg(QFileInfo(bench.exportFile).size() / 1e6, 0, 'f', 1);
    return s;
}

void compareExport(Bench &bench)
{
    const QString name = QStringLiteral("export of the view");
    addTimed(bench, name,
        alternate(
            bench, name, [&bench] { return exportOnce(bench); },
            [&bench] {
                return sqlite3(bench, bench.databaseFile,
                    { QStringLiteral("-csv"), QStringLiteral("select * from main_qzpt_com order by id desc") });
            }),
        1);
}

// The export of every record merged back into a copy of the database that holds them: every line
// updates. The yardstick imports the same file with sqlite3's .import into a fresh table of a copy.
void compareImport(Bench &bench)
{
    if (!QFileInfo::exists(bench.exportFile) && exportOnce(bench).nanoseconds < 0) {
        progress(QStringLiteral("cannot write the export file %1").arg(bench.exportFile));
        bench.table.push_back(untimedLine(
            QStringLiteral("import of the export"), bench.records, QStringLiteral("failed"), QStringLiteral("≤ 1")));
        return;
    }
    // Into the records the file came from, every line updates its record (or finds it holding the
    // line's values); into an empty database every line is added, which is what the sqlite3 tool's
    // .import does in both.
    const struct {
        QString name;
        bool intoRecords;
    } cases[] = { { QStringLiteral("import of the export"), true },
        { QStringLiteral("import of the export, empty database"), false } };
    for (const auto &c : cases) {
        const QString oursDirectory = bench.work + QStringLiteral("/import");
        const QString theirsFile = bench.work + QStringLiteral("/sqlite3-import.qzpt");
        const auto prepare = [&](const QString &file) {
            if (c.intoRecords)
                return copyFile(bench.databaseFile, file);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile::remove(file);
            return Database::createEmpty(file);
        };
        addTimed(bench, c.name,
            alternate(
                bench, c.name,
                [&] {
                    if (!prepare(RunDirectory::databaseFile(oursDirectory)))
                        return Sample {};
                    Database db;
                    if (!db.open(RunDirectory::databaseFile(oursDirectory)))
                        return Sample {};
                    ImportProgress counts;
                    CsvImport::Outcome outcome = CsvImport::Outcome::NotAnExportFile;
                    Sample s = timed([&] {
                        QFile file(bench.exportFile);
                        // As the command does: the lines not stored are kept for their file.
                        std::vector<ImportFailure> failures;
                        if (file.open(QIODevice::ReadOnly))
                            outcome = CsvImport::run(db, file.readAll(), counts, &failures);
                        return QStringLiteral("updated %1, added %2, failed %3")
                            .arg(counts.updated.load())
                            .arg(counts.added.load())
                            .arg(counts.addFailed.load() + counts.updateFailed.load());
                    });
                    if (outcome != CsvImport::Outcome::Finished)
                        s.nanoseconds = -1;
                    return s;
                },
                [&] {
                    if (!prepare(theirsFile))
                        return Sample {};
                    return sqlite3(bench, theirsFile,
                        { QStringLiteral(".mode csv"),
                            QStringLiteral(".import %1 main_qzpt_com_import").arg(bench.exportFile) });
                }),
            1);
    }
}

// The workbook's export and import, against the CSV's in the same run: the same rows read, then
// written as a workbook; the workbook of every record merged back as the CSV is.
Sample workbookExportOnce(Bench &bench, const QString &workbook)
{
    bool ok = false;
    Sample s = timed([&] {
        const LoadResult result = reloadRows(bench.db, ViewState());
        ok = result.ok && WorkbookExport::writeRows(workbook, result.rows);
        return QString();
    });
    if (!ok)
        s.nanoseconds = -1;
    s.note = QStringLiteral("%1 MB").arg(QFileInfo(workbook).size() / 1e6, 0, 'f', 1);
    return s;
}

Sample importOnce(Bench &bench, const QString &file)
{
    const QString directory = bench.work + QStringLiteral("/import");
    if (!copyFile(bench.databaseFile, RunDirectory::databaseFile(directory)))
        return Sample {};
    Database db;
    if (!db.open(RunDirectory::databaseFile(directory)))
        return Sample {};
    ImportProgress counts;
    WorkbookImport::Result result;
    Sample s = timed([&] {
        result = ImportFile::run(db, file, counts);
        return QStringLiteral("updated %1, added %2, failed %3")
            .arg(counts.updated.load())
            .arg(counts.added.load())
            .arg(counts.addFailed.load() + counts.updateFailed.load());
    });
    if (result.outcome != CsvImport::Outcome::Finished)
        s.nanoseconds = -1;
    return s;
}

void compareWorkbook(Bench &bench)
{
    const QString workbook = bench.work + QStringLiteral("/export.xlsx");
    const auto label
        = [&bench](const QString &name) { return QStringLiteral("%1, %2 records").arg(name).arg(bench.records); };
    const QString exportName = QStringLiteral("workbook export of the view (ratio to the CSV export)");
    addTimed(bench, exportName,
        Trials::alternate(
            label(exportName), QStringLiteral("the CSV export"), bench.options.runs,
            [&] { return workbookExportOnce(bench, workbook); }, [&bench] { return exportOnce(bench); }),
        3);
    const QString importName = QStringLiteral("workbook import of the export (ratio to the CSV import)");
    addTimed(bench, importName,
        Trials::alternate(
            label(importName), QStringLiteral("the CSV import"), bench.options.runs,
            [&] { return importOnce(bench, workbook); }, [&bench] { return importOnce(bench, bench.exportFile); }),
        2);
}

void compareChart(Bench &bench)
{
    const QString name = QStringLiteral("monthly chart count");
    // The records of one year counted per month, as the ratio chart draws them for 总人数占比.
    constexpr int year = 2016;
#ifdef HAVE_CHART_COUNTS
    addTimed(bench, name,
        alternate(
            bench, name,
            [&bench] {
                bool ok = false;
                Sample s = timed([&] {
                    const auto counts = ChartCounts::monthly(bench.db, year, MonthlyMeasure::All);
                    ok = counts.ok();
                    int sum = 0;
                    if (counts)
                        for (const int c : *counts)
                            sum += c;
                    return QStringLiteral("%1 records in %2").arg(sum).arg(year);
                });
                if (!ok)
                    s.nanoseconds = -1;
                return s;
            },
            sqlite3Trial(bench,
                QStringLiteral("select substr(addtime,6,2), count(*) from main_qzpt_com where substr(addtime,1,4)='%1' "
                               "group by 1")
                    .arg(year))),
        1);
    const QString rangeName = QStringLiteral("range chart count, 2016");
    addTimed(bench, rangeName,
        alternate(
            bench, rangeName,
            [&bench] {
                bool ok = false;
                Sample s = timed([&] {
                    const auto range = ChartCounts::range(
                        bench.db, QDate(year, 1, 1), QDate(year, 12, 31), ChartCounts::RangeMeasure::Arrived);
                    ok = range.ok();
                    return range ? QStringLiteral("%1 of %2 arrived").arg(range->yes).arg(range->yes + range->no)
                                 : QString();
                });
                if (!ok)
                    s.nanoseconds = -1;
                return s;
            },
            sqlite3Trial(bench,
                QStringLiteral("select coalesce(sum(case when yndg='是' then 1 else 0 end),0), count(*) from "
                               "main_qzpt_com where addtime >= '%1-01-01' and addtime < '%2-01-01'")
                    .arg(year)
                    .arg(year + 1))),
        1);
#ifdef HAVE_CHART_WINDOW
    // The window as the user opens it on a day of that year: built, the monthly chart of the year
    // counted and drawn, shown and painted once. The yardstick is the same grouped count.
    const QString windowName = QStringLiteral("chart window, first chart");
    RatioChartWindow::setToday([] { return QDate(year, 6, 1); });
    addTimed(bench, windowName,
        alternate(
            bench, windowName,
            [&bench] {
                // Nothing is asked of the user unless the count fails, which the line then shows.
                struct Quiet : Prompts {
                    bool message(const QString &, const QString &, Icon, Buttons) override { return false; }
                    QString chooseFile(const FileDialogRequest &) override { return QString(); }
                } prompts;
                double counted = 0;
                Sample s = timed([&] {
                    RatioChartWindow window(bench.db, prompts);
                    window.show();
                    window.repaint();
                    for (const QPieSlice *slice : window.series()->slices())
                        counted += slice->value();
                    return QStringLiteral("%1 records in %2").arg(counted).arg(year);
                });
                if (counted <= 0)
                    s.nanoseconds = -1;
                return s;
            },
            sqlite3Trial(bench,
                QStringLiteral("select substr(addtime,6,2), count(*) from main_qzpt_com where substr(addtime,1,4)='%1' "
                               "group by 1")
                    .arg(year))),
        1.5);
    RatioChartWindow::setToday({});
#endif
#else
    // The chart counts are not part of this build yet: the line stays, so the table keeps its shape.
    TableLine line = untimedLine(name, bench.records, QStringLiteral("not built yet"), QStringLiteral("≤ 1"));
    line.met = QStringLiteral("-");
    line.note = QStringLiteral("no ChartCounts in this build (year %1)").arg(year);
    bench.table.push_back(line);
#endif
}

// The report of a year by inviter: the year's figures per name, the year before's and the months of
// the trend, three grouped counts of the store. sqlite3 runs the same three grouped counts on the
// stored texts in one call; the ledger is one count per name and month on either side.
void compareReport(Bench &bench)
{
    constexpr int year = 2016;
    const ReportPeriod period { QDate(year, 1, 1), QDate(year, 12, 31) };
    const QString name = QStringLiteral("report by 邀约者, 2016");
    const auto figures = [](const QString &group, int from) {
        return QStringLiteral("select %1, count(*), sum(yndg='是'), sum(yngs='是') from main_qzpt_com where "
                              "addtime >= '%2-01-01' and addtime < '%3-01-01' group by 1;")
            .arg(group)
            .arg(from)
            .arg(from + 1);
    };
    addTimed(bench, name,
        alternate(
            bench, name,
            [&bench, period] {
                bool ok = false;
                Sample s = timed([&] {
                    const auto report = ReportCounts::report(
                        bench.db, ReportGrouping::Inviter, period, period.previous(ReportPeriod::Kind::ThisYear));
                    ok = report.ok();
                    return report ? QStringLiteral("%1 names, %2 records")
                                        .arg(report->table.rows().size())
                                        .arg(report->table.total().current.records)
                                  : QString();
                });
                if (!ok)
                    s.nanoseconds = -1;
                return s;
            },
            sqlite3Trial(bench,
                figures(QStringLiteral("yys"), year) + figures(QStringLiteral("yys"), year - 1)
                    + figures(QStringLiteral("substr(addtime,1,7)"), year))),
        1);
    const QString ledgerName = QStringLiteral("ledger by 邀约者, 2016");
    addTimed(bench, ledgerName,
        alternate(
            bench, ledgerName,
            [&bench] {
                bool ok = false;
                Sample s = timed([&] {
                    const auto ledger = ReportCounts::ledger(bench.db, ReportGrouping::Inviter, year);
                    ok = ledger.ok();
                    return ledger ? QStringLiteral("%1 names, %2 records")
                                        .arg(ledger->rows().size())
                                        .arg(ledger->total().year.records)
                                  : QString();
                });
                if (!ok)
                    s.nanoseconds = -1;
                return s;
            },
            sqlite3Trial(bench,
                QStringLiteral("select yys, substr(addtime,1,7), count(*), sum(yndg='是'), sum(yngs='是') from "
                               "main_qzpt_com where addtime >= '%1-01-01' and addtime < '%2-01-01' group by 1, 2")
                    .arg(year)
                    .arg(year + 1))),
        1);
}

// Columns of CJK characters take two cells in a terminal.
void printTable(const std::vector<TableLine> &table)
{
    std::vector<QStringList> rows { { QStringLiteral("operation"), QStringLiteral("records"), QStringLiteral("ours"),
        QStringLiteral("sqlite3"), QStringLiteral("ratio"), QStringLiteral("target"), QStringLiteral("met"),
        QStringLiteral("note") } };
    for (const TableLine &l : table)
        rows.push_back({ l.operation, QString::number(l.records), l.ours, l.theirs, l.ratio, l.target, l.met, l.note });
    Trials::printTable(rows, 1, 4);
}

bool compareSize(const Options &options, int records)
{
    Bench bench(options, records);
    bench.databaseFile = Trials::cachedDatabase(options.cache, records);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/recruitment-compare-XXXXXX"));
    if (bench.databaseFile.isEmpty() || !work.isValid() || !bench.db.open(bench.databaseFile)) {
        progress(QStringLiteral("cannot prepare the database of %1 records").arg(records));
        return false;
    }
    work.setAutoRemove(!options.keep);
    bench.work = work.path();
    bench.errorLog = work.filePath(QStringLiteral("stderr.log"));
    bench.exportFile = work.filePath(QStringLiteral("export.csv"));

    if (options.wants(QStringLiteral("start")))
        compareStart(bench);
    compareReloads(bench);
    if (options.wants(QStringLiteral("export")))
        compareExport(bench);
    if (options.wants(QStringLiteral("import")))
        compareImport(bench);
    if (options.wants(QStringLiteral("workbook")))
        compareWorkbook(bench);
    if (options.wants(QStringLiteral("chart")))
        compareChart(bench);
    if (options.wants(QStringLiteral("report")))
        compareReport(bench);

    std::printf(
        "\n%d records, medians of %d runs, sqlite3 on the same file in the same run:\n\n", records, options.runs);
    printTable(bench.table);
    std::printf("\n");
    const bool failed = std::any_of(
        bench.table.begin(), bench.table.end(), [](const TableLine &l) { return l.ours == QStringLiteral("failed"); });
    QFile errors(bench.errorLog);
    if (failed && errors.open(QIODevice::ReadOnly))
        progress(QStringLiteral("standard error of the children:\n") + QString::fromLocal8Bit(errors.readAll()));
    if (options.keep)
        progress(QStringLiteral("work folder kept: %1").arg(bench.work));
    return !failed;
}

}

int main(int argc, char **argv)
{
#ifdef HAVE_CHART_WINDOW
    // The chart window is built and painted off any screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the program's operations beside the sqlite3 tool on generated databases."));
    parser.addHelpOption();
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Record counts, comma-separated."),
        QStringLiteral("N,N"), QStringLiteral("100000,1000000"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Measured runs of each side."),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("Folder of the generated databases."),
        QStringLiteral("dir"), QDir::tempPath() + QStringLiteral("/recruitment-bench"));
    const QCommandLineOption program(QStringLiteral("program"),
        QStringLiteral("The program's executable (default: recruitment in the build folder)."), QStringLiteral("path"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../recruitment"));
    const QCommandLineOption sqlite3(QStringLiteral("sqlite3"), QStringLiteral("The sqlite3 command-line tool."),
        QStringLiteral("path"), QStringLiteral("sqlite3"));
    const QCommandLineOption only(QStringLiteral("only"),
        QStringLiteral("Operations to run: start,filter,search,sort,export,import,workbook,chart,report."),
        QStringLiteral("list"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the work folder and say where it is."));
    parser.addOptions({ sizes, runs, cache, program, sqlite3, only, keep });
    parser.process(app);

    Options options;
    for (const QString &s : parser.value(sizes).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int n = s.trimmed().toInt();
        if (n <= 0) {
            std::fprintf(stderr, "not a record count: %s\n", s.toLocal8Bit().constData());
            return 2;
        }
        options.sizes.push_back(n);
    }
    options.runs = std::max(1, parser.value(runs).toInt());
    options.cache = QDir(parser.value(cache)).absolutePath();
    options.program = QFileInfo(parser.value(program)).absoluteFilePath();
    options.sqlite3 = parser.value(sqlite3);
    options.keep = parser.isSet(keep);
    options.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (options.wants(QStringLiteral("start")) && !QFileInfo(options.program).isExecutable()) {
        std::fprintf(stderr, "no program at %s (build the target recruitment, or pass --program)\n",
            options.program.toLocal8Bit().constData());
        return 2;
    }

    bool ok = true;
    for (const int n : options.sizes)
        ok = compareSize(options, n) && ok;
    return ok ? 0 : 1;
}
