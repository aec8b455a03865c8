// How long the user-interface thread waits for the database when it saves a record right after
// the view filter 未到岗 started a worker reload: ui_wait RUNDIR [ROUNDS]. RUNDIR holds
// date/hrdate.qzpt (bench/generate makes one). Prints the waits with the reload giving way, as
// the record editor and the deletion do, and without.

#include "Database.h"
#include "Prompts.h"
#include "RecordListController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class SilentPrompts : public Prompts {
public:
    bool message(const QString &, const QString &, Icon, Buttons) override { return true; }
    QString chooseFile(const FileDialogRequest &) override { return QString(); }
};

double waitForSave(Database &db, RecordListController &list, bool giveWay)
{
    list.showView(ViewKind::NotArrived);
    // Let the worker get into the rows.
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    {
        double ms = 0;
        const auto insert = [&] {
            db.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,tel,yndg,yngs) values (?,?,?,?,?)"),
                { QStringLiteral("2015-03-07"), QStringLiteral("等待测试"), QStringLiteral("1"), QStringLiteral("否"),
                    QStringLiteral("否") });
            ms = timer.nsecsElapsed() / 1e6;
            return false;
        };
        if (giveWay)
            list.write(insert);
        else
            insert();
        QTest::qWaitFor([&list] { return !list.isLoading(); }, 60000);
        db.execute(QStringLiteral("delete from main_qzpt_com where yps=?"), { QStringLiteral("等待测试") });
        return ms;
    }
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_wait RUNDIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    Database db;
    if (!db.openInRunDirectory(QString::fromLocal8Bit(argv[1])))
        return 1;
    SilentPrompts prompts;
    RecordListController list(db, prompts);
    for (const bool giveWay : { false, true }) {
        std::vector<double> waits;
        for (int i = 0; i < rounds; ++i)
            waits.push_back(waitForSave(db, list, giveWay));
        std::sort(waits.begin(), waits.end());
        std::printf("%-28s median %7.1f ms, longest %7.1f ms\n",
            giveWay ? "save, reload gives way:" : "save, waiting for reload:", waits[waits.size() / 2], waits.back());
    }
    return 0;
}
