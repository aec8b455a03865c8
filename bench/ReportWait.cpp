// How long the report window keeps the user waiting while it counts: report_wait RUNDIR [ROUNDS].
// RUNDIR holds date/hrdate.qzpt (bench/generate makes one). Each round changes the grouping, which
// counts the report and the year's ledger anew, and prints how long the change's call kept the
// window's thread (clicks and keys wait that long), the longest the thread's event loop stood still
// meanwhile (a timer ticking every millisecond), and how long the new figures took to be shown.

#include "Database.h"
#include "Prompts.h"
#include "ReportWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class SilentPrompts : public Prompts {
public:
    bool message(const QString &, const QString &, Icon, Buttons) override { return true; }
    QString chooseFile(const FileDialogRequest &) override { return QString(); }
};

// Whether the window still counts: it says so in its status text (a window counting in place has none).
bool counting(const ReportWindow &window)
{
    const auto *status = window.findChild<QLabel *>(QStringLiteral("统计状态"));
    return status && !status->text().isEmpty();
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_wait RUNDIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 6;
    Database db;
    if (!db.openInRunDirectory(QString::fromLocal8Bit(argv[1])))
        return 1;
    SilentPrompts prompts;
    // The generated records span 2015 to 2017: a month and a year in the middle.
    ReportWindow::setToday([] { return QDate(2016, 6, 15); });
    ReportWindow window(db, prompts, QString::fromLocal8Bit(argv[1]));
    window.show();
    (void)QTest::qWaitFor([&window] { return !counting(window); }, 60000);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    auto *grouping = window.findChild<QComboBox *>(QStringLiteral("分组"));
    std::vector<double> calls, gaps, shown;
    for (int i = 0; i < rounds; ++i) {
        QTest::qWait(20);
        sinceTick.start();
        longestGap = 0;
        probe.start();
        QElapsedTimer round;
        round.start();
        grouping->setCurrentIndex((grouping->currentIndex() + 1) % grouping->count());
        calls.push_back(round.nsecsElapsed() / 1e6);
        (void)QTest::qWaitFor([&window] { return !counting(window); }, 60000);
        shown.push_back(round.nsecsElapsed() / 1e6);
        probe.stop();
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        gaps.push_back(longestGap / 1e6);
    }
    const auto print = [](const char *what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%-36s median %7.1f ms, longest %7.1f ms\n", what, values[values.size() / 2], values.back());
    };
    print("grouping changed, call returned in:", calls);
    print("event loop stood still at most:", gaps);
    print("new figures shown after:", shown);
    ReportWindow::setToday({});
    return 0;
}
