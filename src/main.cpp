#include "ApplicationSetup.h"
#include "FileStore.h"
#include "MainWindow.h"
#include "ParentConsole.h"
#include "ProgramFile.h"
#include "QuitWhenListed.h"
#include "RecordListController.h"
#include "RecordStore.h"
#include "ReportCommand.h"
#include "RunDirectory.h"
#include "StoreOpening.h"
#include "UserFolderPrompts.h"
#include "WidgetPrompts.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // Blocks of a megabyte and more (the list's rows, a sort's keys) go back to the system as soon as
    // they are freed. glibc would otherwise raise this threshold to the largest block freed so far
    // (a million records' sort keys take 24 MB), and keep the next reload's rows in its heaps, where
    // those freed on another thread stay taken: a sort, a filter and a search then held 40 MB more
    // than any of them needs.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    // A portable copy keeps its data beside the program file, an installed one in the user's own data
    // folder, taking in once what an earlier version left beside the program; the data folder's
    // server.ini may name the team's server. Both are known before the application object, which the
    // command line chooses: the window's, or one without a display for help, an upload or its
    // refusal, run as a server's administrator would.
    ApplicationSetup::applyNames();
    const QString programFolder = ProgramFile::folder(argc, argv);
    const QString runDirectory = RunDirectory::forProgramFolder(programFolder);
    const QString taken = FileStore::takeEarlierRecords(programFolder, runDirectory);
    const QStringList arguments = ProgramFile::arguments(argc, argv);
    // A report for a scheduled job: written to its file without a window, the store named by the
    // rest of the command line.
    if (ReportCommand::isAsked(arguments)) {
        ParentConsole::attach();
        ReportCommand::prepareApplication();
        QApplication app(argc, argv);
        ApplicationSetup::apply();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return ReportCommand(arguments).run(runDirectory, out, err);
    }
    StoreOpening opening(arguments, runDirectory);
    if (!opening.needsWindow()) {
        ParentConsole::attach();
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return opening.runWithoutWindow(out, err);
    }

    QApplication app(argc, argv);
    ApplicationSetup::apply();
    // Qt took its own options (-style, -platform and the like) out of the command line: the window
    // opens what the rest of it asks for.
    if (QCoreApplication::arguments() != arguments)
        opening = StoreOpening(QCoreApplication::arguments(), runDirectory);

    WidgetPrompts widgetPrompts;
    // A portable copy opens its file dialogs in the folders beside the program file; an installed copy,
    // whose data folder is hidden, in the user's documents folder.
    UserFolderPrompts userFolderPrompts(widgetPrompts, UserFolderPrompts::documentsFolder());
    Prompts &prompts = runDirectory == programFolder ? static_cast<Prompts &>(widgetPrompts) : userFolderPrompts;

    if (!taken.isEmpty())
        prompts.message(taken, QStringLiteral("提示"), Prompts::Icon::Information);

    QTextStream err(stderr);
    StoreOpening::Opened opened = opening.open(prompts, err);
    if (!opened.store)
        return opened.exitCode;
    // The single-user file says what is wrong when it is missing, damaged or cannot be written.
    if (!FileStore::openAtStart(*opened.store, runDirectory, prompts))
        return 0;
    // The window reaches the store through a WindowThreadStore of its own, never waiting on its thread.
    RecordStore &db = *opened.store;
    // A team's list follows the log from its first reading on: that reading's mark is where the
    // changes it fetches begin.
    std::unique_ptr<QObject> live;
    const auto keepCurrent = [&opened, &live](RecordListController &list) {
        if (opened.keepListCurrent)
            live = opened.keepListCurrent(list);
    };
    MainWindow window(runDirectory, db, prompts, MainWindow::startReading(runDirectory, db, prompts, keepCurrent));
    if (!window.start())
        return 0;
    // The file is read whole for damage once the first list is in, so that the start to a full list
    // of a million records, on two cores, is not slowed by it.
    if (FileStore::isFileStore(db)) {
        const auto watch = [&db, &runDirectory, &prompts, &window] {
            FileStore::watchForDamage(db, runDirectory, prompts, &window);
        };
        if (!window.list().isLoading()) {
            watch();
        } else {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(
                &window.list(), &RecordListController::loadingChanged, &window, [once, watch](bool loading) {
                    if (loading)
                        return;
                    QObject::disconnect(*once);
                    watch();
                });
        }
    }
    if (!opened.title.isEmpty())
        window.setWindowTitle(opened.title);
    // A shared log's watcher of the server says in the status bar when the server cannot be reached.
    if (live && live->metaObject()->indexOfSignal("reachableChanged(bool)") >= 0)
        QObject::connect(live.get(), SIGNAL(reachableChanged(bool)), &window, SLOT(showServerReachable(bool)));
    window.show();
    QuitWhenListed::arm(window);
    const int code = app.exec();
    // The live list goes before the list it keeps current.
    live.reset();
    return code;
}
