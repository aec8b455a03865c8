#include "ApplicationSetup.h"
#include "Database.h"
#include "MainWindow.h"
#include "ParentConsole.h"
#include "RecordListController.h"
#include "RunDirectory.h"
#include "UserFolderPrompts.h"
#include "WidgetPrompts.h"
#include "WindowThreadStore.h"

#include <QApplication>
#include <QInputDialog>
#include <QTextStream>

#ifdef RECRUITMENT_SERVER_EDITION
#include "CommandLine.h"
#include "LiveList.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "ServerUpload.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#ifdef RECRUITMENT_SERVER_EDITION
namespace {

// A refusal of what would have opened the window (a bad --server, a server.ini without a
// connection), rather than of a command-line job such as an upload.
bool refusedWindow(const CommandLine &command)
{
    return command.action == CommandLine::Action::Refuse
        && QCoreApplication::arguments().filter(QStringLiteral("--upload")).isEmpty();
}

// What the command line asks of the program that needs no window: help, a refusal of the
// arguments, an upload. Run without a display, as a server's administrator would. Nothing when the
// program is to open its window.
std::optional<int> runWithoutWindow(const CommandLine &command)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (command.action) {
    case CommandLine::Action::Help:
        out << command.message << Qt::endl;
        return 0;
    case CommandLine::Action::Refuse:
        err << command.message << Qt::endl;
        return 2;
    case CommandLine::Action::Upload: {
        PgConnection server;
        if (!server.open(command.conninfo)) {
            err << CommandLine::connectionFailure(server.errorMessage()) << Qt::endl;
            return 1;
        }
        return ServerUpload::run(command.uploadFile, server, out, err);
    }
    case CommandLine::Action::Run:
        break;
    }
    return std::nullopt;
}

// The command line asks for no window unless it is to run the program, or its window's start is
// refused: that refusal is shown in a message box as well, since a program started from the
// desktop has nobody reading its standard error.
bool wantsNoWindow(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString runDirectory = RunDirectory::forProgramFolder(QCoreApplication::applicationDirPath());
    const CommandLine command = CommandLine::parse(QCoreApplication::arguments(), runDirectory);
    return command.action != CommandLine::Action::Run && !refusedWindow(command);
}

}
#endif

int main(int argc, char *argv[])
{
#ifdef RECRUITMENT_SERVER_EDITION
    if (wantsNoWindow(argc, argv)) {
        ParentConsole::attach();
        QCoreApplication app(argc, argv);
        const QString runDirectory = RunDirectory::forProgramFolder(QCoreApplication::applicationDirPath());
        return *runWithoutWindow(CommandLine::parse(QCoreApplication::arguments(), runDirectory));
    }
#endif
    QApplication app(argc, argv);
    ApplicationSetup::apply();

    // The data lives beside the program file, or in the user's own data folder where the program's
    // folder cannot be written.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString runDirectory = RunDirectory::forProgramFolder(programFolder);
    WidgetPrompts widgetPrompts;
    // A copy run from its own folder opens its file dialogs in the folders beside the program file; an
    // installed copy, whose data folder is hidden, in the user's documents folder.
    UserFolderPrompts userFolderPrompts(widgetPrompts, UserFolderPrompts::documentsFolder());
    Prompts &prompts = runDirectory == programFolder ? static_cast<Prompts &>(widgetPrompts) : userFolderPrompts;

    std::unique_ptr<RecordStore> store;
    QString title;
#ifdef RECRUITMENT_SERVER_EDITION
    // --server, or the data folder's server.ini: the team's log on a server instead of the file.
    const CommandLine command = CommandLine::parse(QCoreApplication::arguments(), runDirectory);
    if (command.action == CommandLine::Action::Refuse) {
        QTextStream(stderr) << command.message << Qt::endl;
        prompts.message(command.message, QStringLiteral("提示"), Prompts::Icon::Error);
        return 2;
    }
    if (!command.conninfo.isEmpty()) {
        auto server = std::make_unique<PgRecords>(command.conninfo);
        bool opened = server->openInRunDirectory(runDirectory);
        // A login that needs a password nothing gave is asked for it; the program keeps it in its
        // own environment for this run's connections and writes it nowhere.
        while (!opened && CommandLine::needsPassword(server->errorMessage())) {
            bool given = false;
            const QString password = QInputDialog::getText(nullptr, QStringLiteral("连接服务器"),
                QStringLiteral("服务器要求输入密码。\n请输入登录服务器的密码："), QLineEdit::Password, QString(), &given);
            if (!given)
                return 1;
            qputenv("PGPASSWORD", password.toUtf8());
            server = std::make_unique<PgRecords>(command.conninfo);
            opened = server->openInRunDirectory(runDirectory);
        }
        // Never the local file instead: the user is told, and the program ends.
        if (!opened) {
            const QString why = CommandLine::connectionFailure(server->errorMessage());
            // Connected, but to a log of another schema version: the log is what cannot be opened.
            const bool logRefused = why.startsWith(QStringLiteral("服务器上的招聘记录库"));
            prompts.message((logRefused ? QStringLiteral("无法打开服务器上的招聘记录！\n")
                                        : QStringLiteral("无法连接到服务器！\n"))
                    + why,
                QStringLiteral("提示"), Prompts::Icon::Error);
            return 1;
        }
        title = QStringLiteral("远帆招聘系统 — ") + server->where();
        store = std::move(server);
    }
#endif
    if (!store)
        store = std::make_unique<Database>();
    // The windows never wait for a server on their own thread: they keep painting meanwhile.
    std::unique_ptr<WindowThreadStore> offWindow;
    if (store->team())
        offWindow = std::make_unique<WindowThreadStore>(*store);
    RecordStore &db = offWindow ? static_cast<RecordStore &>(*offWindow) : *store;
    MainWindow window(runDirectory, db, prompts, MainWindow::startReading(runDirectory, db, prompts));
    // RECRUITMENT_QUIT_WHEN_LISTED=1: paint the first summary of the list, then quit. bench/compare
    // times a start to the full list as the whole run of the process.
    if (qEnvironmentVariableIntValue("RECRUITMENT_QUIT_WHEN_LISTED") == 1) {
        QObject::connect(&window.list(), &RecordListController::summaryChanged, &app, [&window](const QString &text) {
            if (text.isEmpty())
                return;
            window.repaint();
            // What is timed ends here: the teardown of a full list is not part of it.
            std::fflush(nullptr);
            std::_Exit(0);
        });
    }
    if (!window.start())
        return 0;
    if (!title.isEmpty())
        window.setWindowTitle(title);
#ifdef RECRUITMENT_SERVER_EDITION
    // A colleague's change shows in the list within a second or two, without F5.
    std::unique_ptr<LiveList> live;
    if (TeamExtras *team = store->team()) {
        live = std::make_unique<LiveList>(*team, window.list());
        live->start();
    }
#endif
    window.show();
    return app.exec();
}
