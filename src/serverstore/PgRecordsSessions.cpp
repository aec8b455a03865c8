// The three sessions of a log on a server: making their connections, again after one was lost,
// the limits of their waits, and a reading tried once more on a connection that came back.
#include "PgRecords.h"

std::vector<int> PgRecords::sessionPids() const
{
    std::vector<int> pids;
    for (const Session *session : { &m_reader, &m_writer, &m_batch }) {
        if (const int pid = session->pid.load())
            pids.push_back(pid);
    }
    return pids;
}

bool PgRecords::ready(Session &session, StoreFault *fault)
{
    if (fault)
        *fault = StoreFault::None;
    if (!m_open) {
        if (fault)
            *fault = StoreFault::Disconnected;
        return false;
    }
    if (session.used && session.connection.isOpen())
        return true;
    // A connection that broke is made again by the next operation that needs it.
    const bool connected = session.used ? session.connection.reconnect() : session.connection.open(m_conninfo);
    if (!connected) {
        if (fault)
            *fault = StoreFault::Disconnected;
        return false;
    }
    session.used = true;
    session.pid = session.connection.serverPid();
    limitWaits(session);
    return true;
}

void PgRecords::limitWaits(Session &session)
{
    PgConnection &connection = session.connection;
    // A record a colleague holds in an open transaction (psql, a long import) is met like a busy
    // file: the statement gives up after a few seconds and the user is told to try again, instead of
    // a window that waits as long as the colleague does.
    connection.execute("set lock_timeout = '5s'");
    // Each session sets every limit it needs itself, whatever an administrator set for the
    // database or the login: a reading of a million records may take longer than the writes'
    // limit, and a sort of them needs its working memory.
    connection.execute("set idle_in_transaction_session_timeout = 0");
    if (&session == &m_writer) {
        // The writer's statements touch a record or a list: one the server works on for longer is
        // stopped by the server, and the user told that it is busy; a server that says nothing
        // for longer is taken for gone.
        connection.execute("set statement_timeout = '8s'");
        connection.setAnswerLimit(10000);
    } else {
        // A reading of every record or an import's batch may work for long on a large log, but
        // never for long without a word: a reading streams its rows.
        connection.execute("set statement_timeout = 0");
        connection.setAnswerLimit(60000);
    }
}

StoreFault PgRecords::faultOf(const PgResult &result)
{
    switch (result.error()) {
    case PgError::None:
        return StoreFault::None;
    case PgError::Other:
        return StoreFault::Rejected;
    case PgError::Cancelled:
        return StoreFault::Cancelled;
    case PgError::ConnectionLost:
        return StoreFault::Disconnected;
    case PgError::PermissionDenied:
        return StoreFault::Denied;
    case PgError::Conflict:
    case PgError::OutOfResources:
        return StoreFault::Busy;
    case PgError::DiskFull:
        return StoreFault::DiskFull;
    }
    return StoreFault::Rejected;
}

PgResult PgRecords::read(Session &session, const std::function<PgResult(PgConnection &connection)> &run,
    StoreFault *fault, const std::function<bool()> &handedOver)
{
    PgResult result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ready(session, fault))
            return result;
        result = run(session.connection);
        if (result.error() != PgError::ConnectionLost || (handedOver && handedOver()))
            break;
    }
    if (fault)
        *fault = faultOf(result);
    return result;
}
