// Takes the README's pictures: fills a fresh run directory with generated records and grabs the
// main window, the record editor, the ratio chart window and the report window as PNG files into a
// folder.
// Run under QT_QPA_PLATFORM=offscreen: screenshots FOLDER
#include "ApplicationSetup.h"
#include "CsvFormat.h"
#include "Database.h"
#include "DateText.h"
#include "ExchangeCommands.h"
#include "MainWindow.h"
#include "Prompts.h"
#include "RatioChartWindow.h"
#include "RecordEditor.h"
#include "RecordGenerator.h"
#include "RecordListController.h"
#include "ReportWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QProgressBar>
#include <QStringEncoder>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// No message box or file dialog may stop the pictures: every question is answered "cancel".
class SilentPrompts : public Prompts {
public:
    bool message(const QString &text, const QString &, Icon, Buttons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return false;
    }
    QString chooseFile(const FileDialogRequest &) override { return std::exchange(nextFile, QString()); }
    QString nextFile; // the one file the next dialog chooses
};

// Lets the windows work until done() holds, for at most rounds × 20 ms.
void waitFor(const std::function<bool()> &done, int rounds = 500)
{
    for (int i = 0; i < rounds && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

bool save(QWidget *window, const QString &file)
{
    const bool ok = window->grab().save(file);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

// Grabs the modal window that open() shows, once it has been drawn, and closes it.
bool grabModal(const std::function<void()> &open, const QString &file)
{
    bool ok = false;
    QTimer::singleShot(300, [&] {
        if (QWidget *window = QApplication::activeModalWidget()) {
            ok = save(window, file);
            window->close();
        }
    });
    open();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplicationSetup::apply();
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir runDirectory;
    if (!out.mkpath(QStringLiteral(".")) || !RecordGenerator::createDatabase(runDirectory.path(), 400))
        return 1;

    Database db;
    SilentPrompts prompts;
    MainWindow window(runDirectory.path(), db, prompts);
    if (!window.start())
        return 1;
    // A log in daily use gets its records day by day: give the generated ones dates that rise with
    // their ids, two a day up to today, so the list (newest first) and this year's chart look so.
    db.execute(QStringLiteral("update main_qzpt_com set addtime="
                              "date(?,'-'||(((select max(id) from main_qzpt_com)-id)/2)||' days')"),
        { DateText::dateText(QDate::currentDate()) });
    window.list().reload({ true, QString() });
    window.show();
    auto *list = window.findChild<QTableView *>(QStringLiteral("超级列表框1"));
    list->setCurrentIndex(list->model()->index(1, 1));
    waitFor([&] { return !window.list().isLoading(); });
    waitFor([] { return false; }, 25); // a moment for the first paint
    bool ok = save(&window, out.filePath(QStringLiteral("main-window.png")));
    ok = grabModal(
             [&] { window.run(MainWindow::Command::ModifyRecord); }, out.filePath(QStringLiteral("record-editor.png")))
        && ok;
    ok = grabModal(
             [&] {
                 RatioChartWindow chart(db, prompts, &window);
                 chart.exec();
             },
             out.filePath(QStringLiteral("ratio-chart.png")))
        && ok;

    // The report of the last three months by inviter, and its trend week by week.
    const auto report = [&](int page, const QString &file) {
        return grabModal(
            [&] {
                ReportWindow reportWindow(db, prompts, runDirectory.path(), &window);
                // The offscreen screen is smaller than an office's: the window as it opens on one.
                reportWindow.resize(1240, 660);
                reportWindow.findChild<QDateEdit *>(QStringLiteral("从"))->setDate(QDate::currentDate().addDays(-90));
                reportWindow.findChild<QDateEdit *>(QStringLiteral("到"))->setDate(QDate::currentDate());
                reportWindow.findChild<QPushButton *>(QStringLiteral("统计"))->click();
                reportWindow.findChild<QTabWidget *>(QStringLiteral("页"))->setCurrentIndex(page);
                reportWindow.exec();
            },
            file);
    };
    ok = report(0, out.filePath(QStringLiteral("report.png"))) && ok;
    ok = report(2, out.filePath(QStringLiteral("report-trend.png"))) && ok;

    // An import of a long file under way: its running totals in the status bar beside its progress.
    QFile file(QDir(runDirectory.path()).filePath(QStringLiteral("import.csv")));
    if (file.open(QIODevice::WriteOnly)) {
        QStringEncoder gbk("GB18030");
        file.write(CsvFormat::headerLine());
        for (int i = 0; i < 300000; ++i) {
            file.write(
                gbk.encode(QStringLiteral("12月份,2026-12-%1,周一,远帆科技,小李,应聘者%2,139%3,刘经理,否,,否\r\n")
                               .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                               .arg(i)
                               .arg(i, 8, 10, QLatin1Char('0'))));
        }
        file.close();
        prompts.nextFile = file.fileName();
        window.exchange().importFile();
        auto *progress = window.findChild<QProgressBar *>(QStringLiteral("importProgress"));
        waitFor([&] { return progress->value() >= 30; });
        ok = save(&window, out.filePath(QStringLiteral("main-window-import.png"))) && ok;
        window.exchange().waitForImports();
    }
    return ok ? 0 : 1;
}
