// The team edition over a link: what a recruiter waits for, and the bytes that cross, beside psql
// reading the same rows over the same link. link_bench.sh makes the link (network namespaces,
// wirefilter) and the server, and runs this on both sides:
//
//   link_bench fill CONNINFO RECORDS       on the server's side: generates and uploads the log
//   link_bench measure CONNINFO [--runs N] [--before] [--psql PATH]
//
// measure prints one line of a table for each thing the recruiter waits for: our median, the bytes
// our side received, psql's median and bytes where psql does the same. --before keeps every change
// a whole reading, as the program did before its live list fetched the changed records.

#include "ApplicationSetup.h"
#include "Database.h"
#include "MainWindow.h"
#include "RunDirectory.h"
#include "WindowThreadStore.h"
#include "LiveList.h"
#include "PgChangeFeed.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "Prompts.h"
#include "RecordGenerator.h"
#include "RecordListController.h"
#include "ServerUpload.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Bytes received by this network namespace's interfaces but the loopback.
qint64 receivedBytes()
{
    QFile file(QStringLiteral("/proc/net/dev"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() == "lo")
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (!fields.isEmpty())
            total += fields[0].toLongLong();
    }
    return total;
}

class SilentPrompts : public Prompts {
public:
    bool message(const QString &text, const QString &, Icon, Buttons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return true;
    }
    QString chooseFile(const FileDialogRequest &) override { return {}; }
};

struct Sample {
    double ms;
    qint64 bytes;
};

// The median of runs of work (after one unmeasured), each timed with the bytes received.
Sample measure(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    std::vector<qint64> bytes;
    for (int run = 0; run <= runs; ++run) {
        if (prepare)
            prepare();
        const qint64 before = receivedBytes();
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const qint64 received = receivedBytes() - before;
        if (run == 0)
            continue;
        times.push_back(ms);
        bytes.push_back(received);
    }
    std::sort(times.begin(), times.end());
    std::sort(bytes.begin(), bytes.end());
    return { times[times.size() / 2], bytes[bytes.size() / 2] };
}

struct Two {
    Sample first; // the first screen and the exact summary (the whole when there is none)
    Sample whole;
    int fewestRows; // the fewest rows the list showed meanwhile, -1 when not watched
};

// The same for a command that shows a first screen before every row: work calls first at that
// moment. With list, the rows it shows are looked at every 20 ms meanwhile.
Two measureTwo(int runs, const std::function<void()> &prepare, RecordListController *list,
    const std::function<void(const std::function<void()> &first)> &work)
{
    std::vector<double> firsts, wholes;
    std::vector<qint64> firstBytes, wholeBytes;
    int fewest = -1;
    for (int run = 0; run <= runs; ++run) {
        if (prepare)
            prepare();
        const qint64 before = receivedBytes();
        QElapsedTimer timer;
        timer.start();
        double firstMs = -1;
        qint64 firstReceived = 0;
        QTimer watch;
        if (list) {
            QObject::connect(&watch, &QTimer::timeout, [&] {
                const int rows = list->model()->rowCount();
                fewest = fewest < 0 ? rows : std::min(fewest, rows);
            });
            watch.start(20);
        }
        work([&] {
            if (firstMs < 0) {
                firstMs = double(timer.nsecsElapsed()) / 1e6;
                firstReceived = receivedBytes() - before;
            }
        });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const qint64 received = receivedBytes() - before;
        if (run == 0)
            continue;
        wholes.push_back(ms);
        wholeBytes.push_back(received);
        firsts.push_back(firstMs < 0 ? ms : firstMs);
        firstBytes.push_back(firstMs < 0 ? received : firstReceived);
    }
    const auto median = [](auto values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return { { median(firsts), median(firstBytes) }, { median(wholes), median(wholeBytes) }, fewest };
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1000000)
        return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
    if (bytes >= 1000)
        return QString::number(double(bytes) / 1e3, 'f', 1) + QStringLiteral(" kB");
    return QString::number(bytes) + QStringLiteral(" B");
}

void line(const QString &what, const Sample &ours, const Sample *psql = nullptr)
{
    QString text = QStringLiteral("| %1 | %2 ms | %3 |").arg(what).arg(ours.ms, 0, 'f', 0).arg(sizeText(ours.bytes));
    if (psql)
        text += QStringLiteral(" %1 ms | %2 |").arg(psql->ms, 0, 'f', 0).arg(sizeText(psql->bytes));
    else
        text += QStringLiteral(" — | — |");
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The two lines of a command with a first screen, beside psql's COPY of every row.
void lines(const QString &what, const Two &ours, const Sample &psql)
{
    line(what + QStringLiteral(" the first screen and the exact summary"), ours.first);
    line(what + QStringLiteral(" every row")
            + (ours.fewestRows >= 0 ? QStringLiteral(" (fewest rows shown meanwhile: %1)").arg(ours.fewestRows)
                                    : QString()),
        ours.whole, &psql);
}

int fill(const QString &conninfo, int records)
{
    QTemporaryDir work;
    if (!RecordGenerator::createDatabase(work.path(), records))
        return 1;
    PgConnection log;
    if (!log.open(conninfo))
        return 1;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    if (ServerUpload::run(RunDirectory::databaseFile(work.path()), log, out, err) != 0) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(errText));
        return 1;
    }
    return log.execute("vacuum analyze").ok() ? 0 : 1;
}

bool settle(RecordListController &list)
{
    return QTest::qWaitFor([&list] { return !list.isLoading(); }, 600000);
}

int measureAll(const QString &conninfo, int runs, bool before, const QString &psql)
{
    const auto psqlCopy = [&](const QString &query) {
        return [&psql, &conninfo, query] {
            QProcess::execute(psql,
                { QStringLiteral("-X"), QStringLiteral("-q"), conninfo, QStringLiteral("-c"),
                    QStringLiteral("\\copy (%1) to '/dev/null'").arg(query) });
        };
    };
    const QString columns = QStringLiteral("select id, addtime, zt, yys, yps, tel, msr, yndg, bs, yngs, version from "
                                           "main_qzpt_com");
    SilentPrompts prompts;
    std::printf("| what the recruiter waits for | ours | received | psql | psql received |\n|---|---|---|---|---|\n");

    // A round trip, as the program's connection makes one.
    {
        PgConnection connection;
        connection.open(conninfo);
        line(QStringLiteral("a round trip (select 1)"), measure(runs, {}, [&] { connection.execute("select 1"); }));
    }
    // From the start to the full list: the store's sessions, the mark, the first screen, every row.
    {
        const Two ours = measureTwo(std::max(1, runs / 4), {}, nullptr, [&](const std::function<void()> &first) {
            PgRecords store(conninfo);
            store.openInRunDirectory(QString());
            RecordListController list(store, prompts);
            if (!before)
                list.setChangeFeed(std::make_shared<PgChangeFeed>(conninfo));
            QObject::connect(&list, &RecordListController::firstScreenShown, first);
            list.reload({ true, QString() });
            settle(list);
        });
        const Sample theirs
            = measure(std::max(1, runs / 4), {}, psqlCopy(columns + QStringLiteral(" order by id desc")));
        lines(QStringLiteral("start to"), ours, theirs);
    }

    PgRecords store(conninfo);
    store.openInRunDirectory(QString());
    RecordListController list(store, prompts);
    LiveList live(store, list);
    if (before)
        list.setChangeFeed(nullptr);
    live.start();
    list.reload({ true, QString() });
    settle(list);
    const auto all = [&] {
        list.showView(ViewKind::All);
        settle(list);
    };
    const auto firstOf = [&](const std::function<void()> &command) {
        return [&list, command](const std::function<void()> &first) {
            const auto connection = QObject::connect(&list, &RecordListController::firstScreenShown, first);
            command();
            settle(list);
            QObject::disconnect(connection);
        };
    };
    {
        const Two ours
            = measureTwo(std::max(1, runs / 4), all, &list, firstOf([&] { list.showView(ViewKind::NotArrived); }));
        const Sample theirs = measure(std::max(1, runs / 4), {},
            psqlCopy(columns + QStringLiteral(" where yndg is distinct from '是' order by id desc")));
        lines(QStringLiteral("未到岗:"), ours, theirs);
    }
    {
        const Two ours = measureTwo(std::max(1, runs / 4), all, &list, firstOf([&] { list.headerClicked(7); }));
        const Sample theirs
            = measure(std::max(1, runs / 4), {}, psqlCopy(columns + QStringLiteral(" order by id desc")));
        lines(QStringLiteral("a sort by telephone:"), ours, theirs);
        list.headerClicked(0);
        all();
    }
    {
        const Sample ours
            = measure(runs, {}, [&] { list.fieldSearch(RecordFields::Telephone, QStringLiteral("138")); });
        const Sample theirs
            = measure(runs, {}, psqlCopy(columns + QStringLiteral(" where tel like '%138%' order by id desc")));
        line(QStringLiteral("a telephone search"), ours, &theirs);
    }
    all();
    // 保存 in the editor: the save and the list showing it.
    int saves = 0;
    {
        const Sample ours = measure(runs, {}, [&] {
            Record record = list.model()->recordAt(0);
            record.remark = QStringLiteral("链路测试%1").arg(++saves);
            list.write([&] { return store.update(record).ok(); });
        });
        line(QStringLiteral("保存 until the list shows the record"), ours);
    }
    // A colleague's save, from its statement until it shows in the list.
    {
        PgRecords colleague(conninfo);
        colleague.openInRunDirectory(QString());
        int added = 0;
        // Each after a quiet moment: a run of changes is refreshed at most every 500 ms.
        const Sample ours = measure(
            runs, [] { QTest::qWait(700); },
            [&] {
                Record record;
                record.date = QStringLiteral("2027-01-04");
                record.applicant = QStringLiteral("同事%1").arg(++added);
                record.telephone = QStringLiteral("1590000%1").arg(added, 4, 10, QLatin1Char('0'));
                const int rows = list.model()->rowCount();
                colleague.insert(record);
                QTest::qWaitFor([&] { return list.model()->rowCount() == rows + 1 && !list.isLoading(); }, 600000);
            });
        line(QStringLiteral("a colleague's save until it shows in my list"), ours);
    }
    return 0;
}

// Pictures of the main window over the link: the list while a sort reads (the rows before, a word
// of progress) and the sort's first screen.
int screens(const QString &conninfo, const QString &folder)
{
    ApplicationSetup::apply();
    QTemporaryDir dir;
    PgRecords store(conninfo);
    if (!store.openInRunDirectory(dir.path()))
        return 1;
    WindowThreadStore windowStore(store);
    SilentPrompts prompts;
    MainWindow window(dir.path(), windowStore, prompts);
    LiveList live(store, window.list());
    if (!window.start())
        return 1;
    window.show();
    settle(window.list());
    QTest::qWait(500);
    QTimer::singleShot(30, &window, [&] { window.grab().save(folder + QStringLiteral("/vpn-while-reading.png")); });
    QObject::connect(&window.list(), &RecordListController::firstScreenShown, &window, [&] {
        QTimer::singleShot(50, &window, [&] { window.grab().save(folder + QStringLiteral("/vpn-first-screen.png")); });
    });
    window.list().headerClicked(7);
    QTest::qWait(400);
    settle(window.list());
    window.grab().save(folder + QStringLiteral("/vpn-every-row.png"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("screens"))
        return screens(args[2], args[3]);
    if (args.size() >= 4 && args[1] == QLatin1String("fill"))
        return fill(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("measure")) {
        int runs = 5;
        bool before = false;
        QString psql = QStringLiteral("psql");
        for (int i = 3; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
                runs = args[++i].toInt();
            else if (args[i] == QLatin1String("--before"))
                before = true;
            else if (args[i] == QLatin1String("--psql") && i + 1 < args.size())
                psql = args[++i];
        }
        return measureAll(args[2], runs, before, psql);
    }
    std::fprintf(
        stderr, "link_bench fill CONNINFO RECORDS | link_bench measure CONNINFO [--runs N] [--before] [--psql PATH]\n");
    return 2;
}
