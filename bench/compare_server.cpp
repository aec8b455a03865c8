// Times the program's heavy operations on a log kept on a PostgreSQL server beside the psql tool
// doing the same work on the same server in the same run, and prints a table: operation, our
// median, psql's median, their ratio, the target and whether it is met.
//
//   compare_server CONNINFO [--records 1000000] [--runs 3] [--import-lines 100000] [--cache DIR]
//                  [--psql PATH] [--only list,filter,search,sort,chart,report,import,backup,first,wait,shown] [--keep]
//
// CONNINFO names the server's maintenance database, as a superuser: the run makes a database of its
// own there (compare_server), fills it and drops it at the end. compare_server.sh starts a
// throw-away server for it. With --keep, run against a server of one's own, the filled database
// stays, and a later run with --keep uses it again when it holds as many records (filling a server
// with a million records takes minutes). The records are those the file's comparison generates (cached in the
// same folder), moved onto the server by the upload. Each operation runs once unmeasured on both
// sides, then `runs` times in turn, ours and psql's; the table shows medians. Our operations are
// timed in-process around the whole operation, psql as the whole child process, its rows sent to
// the null device. Ratios are what counts: the machine is shared, both sides share its noise.
// The longest wait of the window is measured on the program's main window over the same log (on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise), and so are the reads as the user
// gives them (shown): the whole list, 未到岗, the search of 电话号码 for 138 and the first click on
// 电话号码, each from the command until the list holds every row and has painted them.

#include "ApplicationSetup.h"
#include "ChartCounts.h"
#include "ChildProcess.h"
#include "CsvImport.h"
#include "Database.h"
#include "ExportFile.h"
#include "MainWindow.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "Prompts.h"
#include "RecordGenerator.h"
#include "RecordListController.h"
#include "RecordLoader.h"
#include "ReportCounts.h"
#include "ServerUpload.h"
#include "Trials.h"
#include "ViewState.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Trials::median;
using Trials::progress;
using Trials::Sample;
using Trials::timed;
using Trials::Trial;

const QString databaseName = QStringLiteral("compare_server");

struct Options {
    int records = 1000000;
    int runs = 3;
    int importLines = 100000;
    QString cache;
    QString psql;
    QStringList only;
    bool keep = false;
    bool wants(const QString &key) const { return only.isEmpty() || only.contains(key); }
};

struct TableLine {
    QString operation;
    QString ours;
    QString theirs;
    QString ratio;
    QString target;
    QString met;
    QString note;
};

struct Bench {
    Options options;
    QString logInfo; // the connection string of the benchmark's database
    QString work;
    QString errorLog;
    std::unique_ptr<PgRecords> store;
    PgConnection admin; // resets between the runs of the import
    std::vector<TableLine> table;
};

// psql as a person runs it: no startup file, stop at the first error.
Sample psql(Bench &bench, const QStringList &arguments, const QString &output = {}, const QString &input = {})
{
    const QStringList common { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), bench.logInfo };
    const ChildProcess::Result r
        = ChildProcess::run(bench.options.psql, common + arguments, {}, output, bench.errorLog, 600, input);
    if (!r.finished || r.exitCode != 0)
        return {};
    return { r.nanoseconds, QString() };
}

Trial psqlTrial(Bench &bench, const QString &sql)
{
    return [&bench, sql] { return psql(bench, { QStringLiteral("-c"), sql }); };
}

// One unmeasured run of each side, then the measured runs in turn.
void compare(Bench &bench, const QString &name, const Trial &ours, const Trial &theirs, double target)
{
    const Trials::Medians m = Trials::alternate(name, QStringLiteral("psql"), bench.options.runs, ours, theirs);
    TableLine line;
    line.operation = name;
    line.target = QStringLiteral("≤ %1").arg(target);
    line.note = m.note;
    if (m.ours < 0 || m.theirs <= 0) {
        line.ours = line.theirs = line.ratio = QStringLiteral("failed");
        line.met = QStringLiteral("no");
    } else {
        const double ratio = m.ours / m.theirs;
        line.ours = QStringLiteral("%1 ms").arg(m.ours, 0, 'f', 1);
        line.theirs = QStringLiteral("%1 ms").arg(m.theirs, 0, 'f', 1);
        line.ratio = QString::number(ratio, 'f', 2);
        line.met = ratio <= target ? QStringLiteral("yes") : QStringLiteral("NO");
    }
    bench.table.push_back(line);
}

// The reading work of a reload, as the list controller does it on a worker of its pool of two.
LoadResult reloadRows(RecordStore &store, const ViewState &state, const QDate &first = {}, const QDate &last = {})
{
    const ListReading query = ListViews::build(state, first, last);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    LoadResult result;
    pool.start([&] { result = RecordLoader::load(store, query, {}, &pool); });
    pool.waitForDone();
    return result;
}

Trial reloadTrial(Bench &bench, const ViewState &state, const QDate &first = {}, const QDate &last = {})
{
    return [&bench, state, first, last] {
        LoadResult result;
        Sample s = timed([&] {
            result = reloadRows(*bench.store, state, first, last);
            return QStringLiteral("%1 rows").arg(result.rows.size());
        });
        if (!result.ok)
            s.nanoseconds = -1;
        return s;
    };
}

ViewState viewState(ViewKind view, int sortColumn = 0)
{
    ViewState state;
    state.kind = view;
    state.sortColumn = sortColumn;
    state.sortDirection = SortDirection::Descending; // a first click sorts descending
    return state;
}

// The columns a reload reads, and psql's copy of the same rows.
const QString columns = QStringLiteral("id,addtime,zt,yys,yps,tel,msr,yndg,bs,yngs,version");

QString copyOf(const QString &whereAndOrder)
{
    return QStringLiteral("copy (select %1 from main_qzpt_com %2) to stdout").arg(columns, whereAndOrder);
}

void compareReloads(Bench &bench)
{
    const Options &o = bench.options;
    if (o.wants(QStringLiteral("list")))
        compare(bench, QStringLiteral("whole list"), reloadTrial(bench, viewState(ViewKind::All)),
            psqlTrial(bench, copyOf(QStringLiteral("order by id desc"))), 1);
    if (o.wants(QStringLiteral("filter")))
        compare(bench, QStringLiteral("view filter 未到岗"), reloadTrial(bench, viewState(ViewKind::NotArrived)),
            psqlTrial(bench, copyOf(QStringLiteral("where yndg is distinct from '是' order by id desc"))), 1);
    if (o.wants(QStringLiteral("search"))) {
        ViewState search = viewState(ViewKind::FieldSearch);
        search.searchField = RecordFields::Telephone;
        search.searchText = QStringLiteral("138");
        compare(bench, QStringLiteral("field search 电话号码 / 138"), reloadTrial(bench, search),
            psqlTrial(bench, copyOf(QStringLiteral("where tel like '%138%' order by id desc"))), 1);
        compare(bench, QStringLiteral("date-range search, 2016"),
            reloadTrial(bench, viewState(ViewKind::DateRange), QDate(2016, 1, 1), QDate(2016, 12, 31)),
            psqlTrial(bench, copyOf(QStringLiteral("where stored_day between 20160101 and 20161231 order by id desc"))),
            1);
    }
    if (o.wants(QStringLiteral("sort"))) {
        // List column 7 is 电话号码 (tel), sorted in memory; column 2 the date, sorted by the server.
        compare(bench, QStringLiteral("sort 电话号码, first click"), reloadTrial(bench, viewState(ViewKind::All, 7)),
            psqlTrial(bench, copyOf(QStringLiteral("order by tel desc, id desc"))), 1);
        compare(bench, QStringLiteral("sort 日期, first click"), reloadTrial(bench, viewState(ViewKind::All, 2)),
            psqlTrial(bench, copyOf(QStringLiteral("order by addtime collate \"C\" desc nulls last, id desc"))), 1);
    }
}

void compareCharts(Bench &bench)
{
    constexpr int year = 2016;
    compare(
        bench, QStringLiteral("monthly chart count, 2016"),
        [&bench] {
            bool ok = false;
            Sample s = timed([&] {
                const auto counts = ChartCounts::monthly(*bench.store, year, MonthlyMeasure::All);
                ok = counts.ok();
                int sum = 0;
                for (const int c : counts.valueOr(std::array<int, 12> {}))
                    sum += c;
                return QStringLiteral("%1 records").arg(sum);
            });
            if (!ok)
                s.nanoseconds = -1;
            return s;
        },
        psqlTrial(bench,
            QStringLiteral("select stored_day / 100 % 100, count(*) from main_qzpt_com "
                           "where stored_day between 20160101 and 20161231 group by 1")),
        1);
    compare(
        bench, QStringLiteral("range chart count, 2016"),
        [&bench] {
            bool ok = false;
            Sample s = timed([&] {
                const auto range = ChartCounts::range(
                    *bench.store, QDate(year, 1, 1), QDate(year, 12, 31), ChartCounts::RangeMeasure::Arrived);
                ok = range.ok();
                return range ? QStringLiteral("%1 of %2 arrived").arg(range->yes).arg(range->yes + range->no)
                             : QString();
            });
            if (!ok)
                s.nanoseconds = -1;
            return s;
        },
        psqlTrial(bench,
            QStringLiteral("select count(*) filter (where yndg = '是'), count(*) from main_qzpt_com "
                           "where stored_day between 20160101 and 20161231")),
        1);
}

// The report of a year by inviter (the year's figures per name, the year before's, the months of the
// trend: three grouped counts) and the year's ledger (one count per name and month), against psql
// running the same grouped counts.
void compareReport(Bench &bench)
{
    constexpr int year = 2016;
    const ReportPeriod period { QDate(year, 1, 1), QDate(year, 12, 31) };
    const auto figures = [](const QString &group, int from) {
        return QStringLiteral("select %1, count(*), count(*) filter (where yndg = '是'), count(*) filter (where "
                              "yngs = '是') from main_qzpt_com where stored_day between %2 and %3 group by 1;")
            .arg(group)
            .arg(from * 10000 + 101)
            .arg(from * 10000 + 1231);
    };
    compare(
        bench, QStringLiteral("report by 邀约者, 2016"),
        [&bench, period] {
            bool ok = false;
            Sample s = timed([&] {
                const auto report = ReportCounts::report(
                    *bench.store, ReportGrouping::Inviter, period, period.previous(ReportPeriod::Kind::ThisYear));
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
        psqlTrial(bench,
            figures(QStringLiteral("coalesce(yys, '')"), year) + figures(QStringLiteral("coalesce(yys, '')"), year - 1)
                + figures(QStringLiteral("stored_day / 100"), year)),
        1);
    compare(
        bench, QStringLiteral("ledger by 邀约者, 2016"),
        [&bench] {
            bool ok = false;
            Sample s = timed([&] {
                const auto ledger = ReportCounts::ledger(*bench.store, ReportGrouping::Inviter, year);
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
        psqlTrial(bench,
            figures(QStringLiteral("coalesce(yys, ''), stored_day / 100"), year)
                .replace(QStringLiteral("group by 1"), QStringLiteral("group by 1, 2"))),
        1);
}

// psql's import: the file into a temporary table, then one update of the pairs it holds and one
// insert of the others. The file comes on standard input.
const char *const psqlImport = R"(begin;
create temp table import_lines (month text, addtime text, weekday text, zt text, yys text, yps text,
    tel text, msr text, yndg text, bs text, yngs text) on commit drop;
\copy import_lines from pstdin with (format csv, header true, encoding 'GBK')
update main_qzpt_com m set addtime = i.addtime, zt = i.zt, yys = i.yys, msr = i.msr, yndg = i.yndg,
    bs = i.bs, yngs = i.yngs from import_lines i where m.yps = i.yps and m.tel = i.tel;
insert into main_qzpt_com (addtime, zt, yys, yps, tel, msr, yndg, bs, yngs)
    select addtime, zt, yys, yps, tel, msr, yndg, bs, yngs from import_lines i
    where not exists (select 1 from main_qzpt_com m where m.yps = i.yps and m.tel = i.tel);
commit;
)";

// Half the lines of an import update the oldest records (their remark changes on every run, so
// each run writes them), half add records with new telephone numbers. Before each run the records
// added by the run before are deleted.
void compareImport(Bench &bench)
{
    const int half = bench.options.importLines / 2;
    const PgResult stored = bench.admin.execute(
        "select addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com order by id limit $1", { half });
    const PgResult top = bench.admin.execute("select coalesce(max(id), 0) from main_qzpt_com");
    const QString script = bench.work + QStringLiteral("/import.sql");
    QFile scriptFile(script);
    if (!stored.ok() || !top.ok() || !scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(psqlImport) < 0) {
        progress(QStringLiteral("cannot prepare the import"));
        bench.table.push_back({ QStringLiteral("import"), QStringLiteral("failed"), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("≤ 1"), QStringLiteral("no"), QString() });
        return;
    }
    scriptFile.close();
    const qint64 lastId = top.integer(0, 0);
    int run = 0;
    const QString file = bench.work + QStringLiteral("/import.csv");
    // A new file for the next run, after the last run's additions are gone.
    const auto prepare = [&]() {
        ++run;
        if (!bench.admin.execute("delete from main_qzpt_com where id > $1", { lastId }).ok())
            return false;
        const QString remark = QStringLiteral("第%1次导入").arg(run);
        return ExportFile::write(file, 2 * half, [&](int row, QString(&fields)[RecordFields::ExportCount]) {
            const int r = row % half;
            const QString date = stored.text(r, 0);
            fields[0] = date.mid(5, 2) + QStringLiteral("月");
            fields[2] = QString();
            for (int f = 0; f < RecordFields::Count; ++f)
                fields[RecordFields::exportColumn(RecordFields::Field(f))] = stored.text(r, f);
            fields[RecordFields::exportColumn(RecordFields::Remark)] = remark;
            if (row >= half) {
                fields[RecordFields::exportColumn(RecordFields::Applicant)] += QStringLiteral("新");
                fields[RecordFields::exportColumn(RecordFields::Telephone)]
                    = QString::number(Q_INT64_C(20000000000) + qint64(run) * 1000000 + row);
            }
        });
    };
    compare(
        bench, QStringLiteral("import of %1 lines").arg(2 * half),
        [&] {
            if (!prepare())
                return Sample {};
            ImportProgress counts;
            CsvImport::Outcome outcome = CsvImport::Outcome::NotAnExportFile;
            Sample s = timed([&] {
                QFile input(file);
                if (input.open(QIODevice::ReadOnly))
                    outcome = CsvImport::run(*bench.store, input.readAll(), counts);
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
            if (!prepare())
                return Sample {};
            return psql(bench, { QStringLiteral("-f"), script }, {}, file);
        },
        1);
    bench.admin.execute("delete from main_qzpt_com where id > $1", { lastId });
}

void compareBackup(Bench &bench)
{
    const QString ours = bench.work + QStringLiteral("/backup.qzpt");
    const QString theirs = bench.work + QStringLiteral("/backup.copy");
    compare(
        bench, QStringLiteral("backup"),
        [&] {
            bool ok = false;
            Sample s = timed([&] {
                ok = bench.store->copyTo(ours).ok();
                return QStringLiteral("%1 MB").arg(QFileInfo(ours).size() / 1e6, 0, 'f', 1);
            });
            if (!ok)
                s.nanoseconds = -1;
            return s;
        },
        [&] {
            return psql(bench,
                { QStringLiteral("-c"),
                    QStringLiteral(
                        "copy (select id,addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com order by id) "
                        "to stdout") },
                theirs);
        },
        1);
}

// From the start of a reading of all records to its first row and to its first 8192 (the first
// chunk the loader hands on to be shown); the reading stops there.
void compareFirstScreen(Bench &bench)
{
    constexpr int screenRows = 8192;
    std::vector<qint64> first;
    std::vector<qint64> screen;
    RecordView all;
    for (int i = 0; i <= bench.options.runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        int rows = 0;
        qint64 one = -1;
        qint64 full = -1;
        bench.store->readView(
            all, [&] { return rows >= screenRows; },
            [&](const StoredRow &) {
                if (++rows == 1)
                    one = timer.nsecsElapsed();
                if (rows == screenRows)
                    full = timer.nsecsElapsed();
            });
        if (i == 0)
            continue; // warming up
        first.push_back(one);
        screen.push_back(full);
        progress(QStringLiteral("  first screen run %1: first row %2 ms, %3 rows %4 ms")
                     .arg(i)
                     .arg(one / 1e6, 0, 'f', 1)
                     .arg(screenRows)
                     .arg(full / 1e6, 0, 'f', 1));
    }
    const bool ok = std::none_of(screen.begin(), screen.end(), [](qint64 t) { return t < 0; });
    const double ms = median(screen) / 1e6;
    bench.table.push_back({ QStringLiteral("first screen (%1 rows)").arg(screenRows),
        ok ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 1) : QStringLiteral("failed"), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("< 300 ms"), ok && ms < 300 ? QStringLiteral("yes") : QStringLiteral("NO"),
        QStringLiteral("first row %1 ms").arg(median(first) / 1e6, 0, 'f', 1) });
}

class SilentPrompts : public Prompts {
public:
    bool message(const QString &, const QString &, Icon, Buttons) override { return true; }
    QString chooseFile(const FileDialogRequest &) override { return QString(); }
};

// The longest time the user-interface thread of the main window goes without turning to its
// events while the list reloads every record from the server: the whole list, a first click on
// 日期 (sorted by the server) and on 电话号码 (sorted in memory), each shown and painted. A timer
// ticks every 5 ms on that thread; the longest gap between two ticks is the longest wait a click
// or a key would meet.
void measureWindowWaits(Bench &bench)
{
    progress(QStringLiteral("longest wait of the window"));
    QTemporaryDir runDirectory(bench.work + QStringLiteral("/window-XXXXXX"));
    SilentPrompts prompts;
    MainWindow window(runDirectory.path(), *bench.store, prompts);
    window.resize(1024, 700);
    window.show();
    RecordListController &list = window.list();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    // Runs one reload with the ticker on, through the rows' painting after it.
    const auto waitDuring = [&](const std::function<void()> &reload) {
        // The thread waits in event loops, as the program's does (processEvents with a time would
        // turn without waiting and take a core from the reading).
        bool settled = false;
        QEventLoop reading;
        const auto connection
            = QObject::connect(&list, &RecordListController::reloadSettled, &reading, [&](int generation) {
                  if (generation == list.generation()) {
                      settled = true;
                      reading.quit();
                  }
              });
        longest = 0;
        lastTick = clock.nsecsElapsed();
        ticker.start(5);
        QTimer::singleShot(0, reload);
        QTimer::singleShot(600000, &reading, &QEventLoop::quit);
        reading.exec();
        // The new rows are painted in the turns after they are shown.
        QEventLoop painting;
        QTimer::singleShot(300, &painting, &QEventLoop::quit);
        painting.exec();
        ticker.stop();
        QObject::disconnect(connection);
        return settled ? longest : qint64(-1);
    };

    const std::vector<std::pair<QString, std::function<void()>>> reloads {
        { QStringLiteral("whole list"), [&list] { list.showView(ViewKind::All); } },
        { QStringLiteral("sort 日期"), [&list] { list.headerClicked(2); } },
        { QStringLiteral("sort 电话号码"), [&list] { list.headerClicked(7); } },
    };
    // The first reading of the window, unmeasured.
    waitDuring([&list] { list.showView(ViewKind::All); });
    std::vector<qint64> runs;
    qint64 worst = 0;
    QString worstReload;
    bool ok = true;
    for (int i = 0; ok && i < bench.options.runs; ++i) {
        qint64 runLongest = 0;
        for (const auto &reload : reloads) {
            const qint64 wait = waitDuring(reload.second);
            ok = wait >= 0 && list.model()->rowCount() > 0;
            if (!ok)
                break;
            progress(QStringLiteral("  run %1, %2: longest wait %3 ms")
                         .arg(i + 1)
                         .arg(reload.first)
                         .arg(wait / 1e6, 0, 'f', 1));
            runLongest = std::max(runLongest, wait);
            if (wait > worst) {
                worst = wait;
                worstReload = reload.first;
            }
        }
        runs.push_back(runLongest);
    }
    const double ms = median(runs) / 1e6;
    bench.table.push_back({ QStringLiteral("longest wait of the window"),
        ok ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 1) : QStringLiteral("failed"), QStringLiteral("-"),
        QStringLiteral("-"), QStringLiteral("≤ 50 ms"), ok && ms <= 50 ? QStringLiteral("yes") : QStringLiteral("NO"),
        QStringLiteral("reloads of whole list, sort 日期, sort 电话号码; worst %1 ms (%2)")
            .arg(worst / 1e6, 0, 'f', 1)
            .arg(worstReload) });
}

// The four reads as the user gives them in the main window over the log, each timed from the
// command (the entry of 查看状态, the search button, a click on the column's header) until the list
// holds every row of the view and the list has painted them; psql copies the same rows. The window
// is shown on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
class ShownReads : public QObject {
public:
    explicit ShownReads(Bench &bench)
        : m_bench(bench)
        , m_runDirectory(bench.work + QStringLiteral("/shown-XXXXXX"))
        , m_window(m_runDirectory.path(), *bench.store, m_prompts)
        , m_list(m_window.list())
    {
        m_window.resize(1024, 700);
        m_window.show();
        m_table = m_window.findChild<QTableView *>(QStringLiteral("超级列表框1"));
        m_table->viewport()->installEventFilter(this);
        QObject::connect(&m_list, &RecordListController::reloadSettled, this, [this](int generation) {
            // The paint that follows the last reload's rows is the one waited for.
            if (m_waiting && generation == m_list.generation() && m_list.model()->rowCount() == m_expected)
                m_settled = true;
        });
        m_clock.start();
    }

    void compareAll()
    {
        QMenu *views = m_window.findChild<QMenu *>(QStringLiteral("查看状态"));
        QAction *all = views->findChild<QAction *>(QStringLiteral("所有信息"));
        QAction *notArrived = views->findChild<QAction *>(QStringLiteral("未到岗"));
        compareRead(QStringLiteral("whole list, shown"), QString(), QStringLiteral("order by id desc"),
            [all] { all->trigger(); });
        compareRead(QStringLiteral("view filter 未到岗, shown"), QStringLiteral("where yndg is distinct from '是'"),
            QStringLiteral("order by id desc"), [notArrived] { notArrived->trigger(); });
        {
            auto *field = m_window.findChild<QComboBox *>(QStringLiteral("组合框1"));
            auto *text = m_window.findChild<QLineEdit *>(QStringLiteral("编辑框1"));
            auto *button = m_window.findChild<QPushButton *>(QStringLiteral("按钮1"));
            compareRead(QStringLiteral("field search 电话号码 / 138, shown"), QStringLiteral("where tel like '%138%'"),
                QStringLiteral("order by id desc"), [field, text, button] {
                    field->setCurrentIndex(field->findData(int(RecordFields::Telephone)));
                    text->setText(QStringLiteral("138"));
                    button->click();
                });
        }
        {
            // List column 7 is 电话号码; each run's click is a first click on it, over the whole list.
            QHeaderView *header = m_table->horizontalHeader();
            compareRead(QStringLiteral("sort 电话号码, first click, shown"), QString(),
                QStringLiteral("order by tel desc, id desc"), [header] {
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(7) + header->sectionSize(7) / 2, header->height() / 2));
                });
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_settled && !m_painted && watched == m_table->viewport() && event->type() == QEvent::Paint) {
            // Timed once this paint, and the flush of the window's picture around it, is done.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_paintedAt = m_clock.nsecsElapsed();
                    m_painted = true;
                    if (m_done)
                        m_done();
                },
                Qt::QueuedConnection);
            m_settled = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void compareRead(
        const QString &name, const QString &where, const QString &order, const std::function<void()> &command)
    {
        const PgResult count = m_bench.admin.execute("select count(*) from main_qzpt_com " + where.toUtf8());
        const int expected = count.ok() ? int(count.integer(0, 0)) : -1;
        compare(
            m_bench, name,
            [this, command, expected] {
                // Every run starts over the whole list newest first, the state a user starts in.
                m_list.headerClicked(0); // sorts by nothing, reads nothing
                if (m_list.state().kind != ViewKind::All && run([this] { m_list.showView(ViewKind::All); }, -1) < 0)
                    return Sample {};
                const qint64 ns = run(command, expected);
                return Sample { ns, QStringLiteral("%1 rows").arg(m_list.model()->rowCount()) };
            },
            psqlTrial(m_bench, copyOf(where + QLatin1Char(' ') + order)), 1);
    }

    // Runs the command from a turn of the event loop, as a click comes, and waits for the painted
    // rows; the nanoseconds from the command to the end of that paint, negative when they never came.
    qint64 run(const std::function<void()> &command, int expected)
    {
        m_expected = expected < 0 ? m_bench.options.records : expected;
        m_waiting = true;
        m_settled = false;
        m_painted = false;
        qint64 started = 0;
        QTimer::singleShot(0, this, [&] {
            started = m_clock.nsecsElapsed();
            command();
        });
        // The thread waits in an event loop as the program's does: processEvents with a time would
        // turn without waiting and take a core from the reading.
        QEventLoop loop;
        m_done = [&loop] { loop.quit(); };
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        m_done = nullptr;
        m_waiting = false;
        return m_painted ? m_paintedAt - started : -1;
    }

    Bench &m_bench;
    SilentPrompts m_prompts;
    QTemporaryDir m_runDirectory;
    MainWindow m_window;
    RecordListController &m_list;
    QTableView *m_table = nullptr;
    QElapsedTimer m_clock;
    int m_expected = 0;
    bool m_waiting = false;
    bool m_settled = false;
    bool m_painted = false;
    qint64 m_paintedAt = 0;
    std::function<void()> m_done; // ends the wait of run()
};

void printTable(const std::vector<TableLine> &table)
{
    std::vector<QStringList> rows { { QStringLiteral("operation"), QStringLiteral("ours"), QStringLiteral("psql"),
        QStringLiteral("ratio"), QStringLiteral("target"), QStringLiteral("met"), QStringLiteral("note") } };
    for (const TableLine &l : table)
        rows.push_back({ l.operation, l.ours, l.theirs, l.ratio, l.target, l.met, l.note });
    Trials::printTable(rows, 1, 3);
}

// A new database on the server holding the generated records, analysed so that both sides meet the
// same plans.
bool fillServer(Bench &bench, PgConnection &server, const QString &file)
{
    if (bench.options.keep) {
        PgConnection kept;
        if (kept.open(bench.logInfo)) {
            const PgResult count = kept.execute("select count(*) from main_qzpt_com");
            if (count.ok() && count.integer(0, 0) == bench.options.records) {
                progress(QStringLiteral("using the log kept by an earlier run"));
                return true;
            }
        }
    }
    server.execute("drop database if exists " + server.identifier(databaseName) + " with (force)");
    if (!server.execute("create database " + server.identifier(databaseName)).ok())
        return false;
    PgConnection log;
    if (!log.open(bench.logInfo))
        return false;
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    progress(QStringLiteral("uploading %1 records").arg(bench.options.records));
    if (ServerUpload::run(file, log, out, err) != 0) {
        progress(QStringLiteral("upload failed: ") + errText);
        return false;
    }
    return log.execute("vacuum analyze").ok();
}

}

int main(int argc, char **argv)
{
    // The window's waits are measured on a window that needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplicationSetup::apply();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the program's operations on a server's log beside the psql tool."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("conninfo"), QStringLiteral("The server's maintenance database."));
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("Records in the log."),
        QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Measured runs of each side."),
        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption importLines(QStringLiteral("import-lines"), QStringLiteral("Lines of the import file."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("Folder of the generated logs."),
        QStringLiteral("dir"), QDir::tempPath() + QStringLiteral("/recruitment-bench"));
    const QCommandLineOption psqlPath(
        QStringLiteral("psql"), QStringLiteral("The psql tool."), QStringLiteral("path"), QStringLiteral("psql"));
    const QCommandLineOption only(QStringLiteral("only"),
        QStringLiteral("Operations to run: list,filter,search,sort,chart,report,import,backup,first,wait,shown."),
        QStringLiteral("list"));
    const QCommandLineOption keep(QStringLiteral("keep"),
        QStringLiteral("Keep the filled log on the server, and use one kept before when it fits."));
    parser.addOptions({ records, runs, importLines, cache, psqlPath, only, keep });
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    Bench bench;
    Options &o = bench.options;
    o.records = std::max(1, parser.value(records).toInt());
    o.runs = std::max(1, parser.value(runs).toInt());
    o.importLines = std::max(2, parser.value(importLines).toInt());
    o.cache = QDir(parser.value(cache)).absolutePath();
    o.psql = parser.value(psqlPath);
    o.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.keep = parser.isSet(keep);
    const QString serverInfo = parser.positionalArguments().constFirst();
    // A keyword given twice counts as given last.
    bench.logInfo = serverInfo + QStringLiteral(" dbname=") + databaseName;

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/recruitment-compare-server-XXXXXX"));
    PgConnection server;
    if (!work.isValid() || !server.open(serverInfo)) {
        progress(QStringLiteral("no connection: ") + server.errorMessage());
        return 1;
    }
    server.execute("set client_min_messages = warning");
    bench.work = work.path();
    bench.errorLog = work.filePath(QStringLiteral("stderr.log"));
    const QString file = Trials::cachedDatabase(o.cache, o.records);
    if (file.isEmpty() || !fillServer(bench, server, file) || !bench.admin.open(bench.logInfo)) {
        progress(QStringLiteral("cannot prepare the server's log"));
        return 1;
    }
    bench.store = std::make_unique<PgRecords>(bench.logInfo);
    if (!bench.store->openInRunDirectory(QString())) {
        progress(QStringLiteral("cannot open the log: ") + bench.store->errorMessage());
        return 1;
    }

    if (o.wants(QStringLiteral("first")))
        compareFirstScreen(bench);
    compareReloads(bench);
    if (o.wants(QStringLiteral("chart")))
        compareCharts(bench);
    if (o.wants(QStringLiteral("report")))
        compareReport(bench);
    if (o.wants(QStringLiteral("backup")))
        compareBackup(bench);
    if (o.wants(QStringLiteral("import")))
        compareImport(bench);
    if (o.wants(QStringLiteral("wait")))
        measureWindowWaits(bench);
    if (o.wants(QStringLiteral("shown"))) {
        ShownReads shown(bench);
        shown.compareAll();
    }

    std::printf("\n%d records, medians of %d runs, psql on the same server in the same run:\n\n", o.records, o.runs);
    printTable(bench.table);
    std::printf("\n");
    const bool failed = std::any_of(
        bench.table.begin(), bench.table.end(), [](const TableLine &l) { return l.ours == QStringLiteral("failed"); });
    QFile errors(bench.errorLog);
    if (failed && errors.open(QIODevice::ReadOnly))
        progress(QStringLiteral("standard error of psql:\n") + QString::fromLocal8Bit(errors.readAll()));
    bench.store.reset();
    bench.admin.close();
    if (!o.keep)
        server.execute("drop database if exists " + server.identifier(databaseName) + " with (force)");
    return failed ? 1 : 0;
}
