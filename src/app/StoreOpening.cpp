#include "StoreOpening.h"

#include "CommandLine.h"
#include "FileStore.h"
#include "LiveList.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "Prompts.h"
#include "ServerReach.h"
#include "ServerUpload.h"

#include <QTextStream>

// The team edition's: the command line and server.ini name the file or a server.
struct StoreOpening::Reading {
    CommandLine command;
};

StoreOpening::StoreOpening(const QStringList &arguments, const QString &runDirectory)
    : m_reading(std::make_unique<Reading>(Reading { CommandLine::parse(arguments, runDirectory) }))
    , m_arguments(arguments)
    , m_runDirectory(runDirectory)
{
}

StoreOpening::~StoreOpening() = default;
StoreOpening::StoreOpening(StoreOpening &&) noexcept = default;
StoreOpening &StoreOpening::operator=(StoreOpening &&) noexcept = default;

bool StoreOpening::needsWindow() const
{
    const CommandLine &command = m_reading->command;
    // A refusal belongs to a command-line job when an upload was asked for, otherwise to the window.
    return command.action == CommandLine::Action::Run
        || (command.action == CommandLine::Action::Refuse && m_arguments.filter(QStringLiteral("--upload")).isEmpty());
}

int StoreOpening::runWithoutWindow(QTextStream &out, QTextStream &err) const
{
    const CommandLine &command = m_reading->command;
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
            err << CommandLine::connectionFailure(server.connectFailure()) << Qt::endl;
            return 1;
        }
        return ServerUpload::run(command.uploadFile, server, out, err);
    }
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

StoreOpening::Opened StoreOpening::open(Prompts &prompts, QTextStream &err) const
{
    const CommandLine &command = m_reading->command;
    Opened opened;
    if (command.action == CommandLine::Action::Refuse) {
        err << command.message << Qt::endl;
        FaultWording::tell(prompts, FaultWording::Notice::ArgumentsRefused, { command.message });
        opened.exitCode = 2;
        return opened;
    }
    if (command.conninfo.isEmpty()) {
        opened.store = FileStore::create();
        return opened;
    }

    // The team's log on a server, never the local file instead: a server that cannot be reached is
    // told, and the program ends.
    auto server = std::make_unique<PgRecords>(command.conninfo);
    bool connected = server->openInRunDirectory(m_runDirectory);
    // A login that needs a password nothing gave is asked for it, and asked again, the login and the
    // server named, as long as the server turns the typed password down; Cancel ends the program.
    // The program keeps the password in its own environment for this run's connections and writes
    // it nowhere.
    bool asked = false;
    while (!connected) {
        const PgConnectFailure &failure = server->connectFailure();
        const bool turnedDown = asked && failure.sqlState == "28P01";
        if (!turnedDown && !CommandLine::needsPassword(failure))
            break;
        const FaultWording::Told asking = FaultWording::told(
            turnedDown ? FaultWording::Notice::PasswordTurnedDown : FaultWording::Notice::PasswordNeeded,
            { failure.login, failure.server });
        const QString password = prompts.password(asking.text, asking.title);
        if (password.isNull()) {
            opened.exitCode = 1;
            return opened;
        }
        qputenv("PGPASSWORD", password.toUtf8());
        asked = true;
        server = std::make_unique<PgRecords>(command.conninfo);
        connected = server->openInRunDirectory(m_runDirectory);
    }
    if (!connected) {
        const PgConnectFailure &failure = server->connectFailure();
        // Connected, but to a log of another schema version: the log is what cannot be opened.
        FaultWording::tell(prompts,
            CommandLine::logRefused(failure) ? FaultWording::Notice::LogNotOpened
                                             : FaultWording::Notice::ServerNotReached,
            { CommandLine::connectionFailure(failure) });
        opened.exitCode = 1;
        return opened;
    }
    opened.title = QStringLiteral("远帆招聘系统 — ") + server->where();
    // A colleague's change shows in the list within a second or two, without F5.
    PgRecords &records = *server;
    // The window says within seconds that the server cannot be reached, and that it is back
    // (ServerReach::reachableChanged, which the window shows); the live list goes with it.
    opened.keepListCurrent = [&records](RecordListController &list) {
        auto reach = std::make_unique<ServerReach>(records.conninfo());
        auto *live = new LiveList(records, list, reach.get());
        live->start();
        return std::unique_ptr<QObject>(std::move(reach));
    };
    opened.store = std::move(server);
    return opened;
}

StoreOpening::Opened StoreOpening::openWithoutWindow(QTextStream &err) const
{
    const CommandLine &command = m_reading->command;
    Opened opened;
    if (command.action != CommandLine::Action::Run) {
        err << (command.action == CommandLine::Action::Refuse ? command.message
                                                              : QStringLiteral("这些参数不能和 --report 一起使用。"))
            << Qt::endl;
        opened.exitCode = 2;
        return opened;
    }
    if (command.conninfo.isEmpty()) {
        opened.store = FileStore::create();
        return opened;
    }
    // Nobody is there to type a password: the job's login needs one in ~/.pgpass or PGPASSWORD.
    auto server = std::make_unique<PgRecords>(command.conninfo);
    if (!server->openInRunDirectory(m_runDirectory)) {
        err << CommandLine::connectionFailure(server->connectFailure()) << Qt::endl;
        opened.exitCode = 1;
        return opened;
    }
    opened.title = server->where();
    opened.store = std::move(server);
    return opened;
}
