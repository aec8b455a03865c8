// A log on a PostgreSQL server: opening it, what the login may do, and the team's extras (who
// changed a record, and when). The record operations are the statements over table main_qzpt_com
// there, in files of their own (PgRecordsReading.cpp, PgRecordsWriting.cpp, PgRecordsImport.cpp …);
// they give what the single-user file's statements give (DatabaseReading.cpp,
// DatabaseWriting.cpp): the same records in the same order for every view, the same counts, the
// same outcome for every write.
#include "PgRecords.h"

#include "PgAccess.h"
#include "PgSchema.h"

#include <QMutexLocker>

PgRecords::PgRecords(const QString &conninfo)
    : m_conninfo(conninfo)
{
}

PgRecords::~PgRecords() = default;

bool PgRecords::openInRunDirectory(const QString &)
{
    QMutexLocker locker(&m_writer.mutex);
    if (m_open)
        return true;
    if (!m_writer.connection.open(m_conninfo)) {
        m_errorMessage = m_writer.connection.errorMessage();
        m_connectFailure = m_writer.connection.connectFailure();
        return false;
    }
    m_writer.used = true;
    m_writer.pid = m_writer.connection.serverPid();
    PgConnectFailure::LogRefusal refusal = PgConnectFailure::LogRefusal::None;
    const PgResult schema = PgSchema::ensure(m_writer.connection, &refusal);
    if (!schema.ok()) {
        m_errorMessage = schema.message();
        m_connectFailure = PgConnectFailure();
        m_connectFailure.sqlState = schema.sqlState();
        m_connectFailure.message = schema.message();
        m_connectFailure.logRefusal = refusal;
        return false;
    }
    limitWaits(m_writer);
    // What the login may do, from its privileges: the window offers no command the server would
    // refuse.
    m_rights = PgAccess::privileges(m_writer.connection);
    m_open = true;
    return true;
}

AccessRights PgRecords::rights() const
{
    return m_rights;
}

StoreResult<RecordStamp> PgRecords::stamp(qint64 id)
{
    QMutexLocker locker(&m_writer.mutex);
    PgResult failure;
    RecordStamp found;
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [&](PgConnection &connection) {
            found = PgAccess::stamp(connection, id, &failure);
            return failure;
        },
        &fault);
    if (!result.ok())
        return StoreResult<RecordStamp>::failed(fault);
    return found;
}

StoreResult<std::vector<HistoryEntry>> PgRecords::history(qint64 id)
{
    QMutexLocker locker(&m_writer.mutex);
    PgResult failure;
    std::vector<HistoryEntry> entries;
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [&](PgConnection &connection) {
            entries = PgAccess::history(connection, id, &failure);
            return failure;
        },
        &fault);
    if (!result.ok())
        return StoreResult<std::vector<HistoryEntry>>::failed(fault);
    return entries;
}

bool PgRecords::isOpen() const
{
    return m_open;
}

QString PgRecords::errorMessage() const
{
    return m_errorMessage;
}

QString PgRecords::where() const
{
    QMutexLocker locker(&const_cast<PgRecords *>(this)->m_writer.mutex);
    PgConnection &connection = const_cast<PgRecords *>(this)->m_writer.connection;
    const PgResult result
        = connection.execute("select current_database(), coalesce(inet_server_addr()::text, ''), session_user");
    if (!result.ok())
        return QString();
    // A unix socket has no address: the server is on this machine.
    const QString host = result.text(0, 1).section(QLatin1Char('/'), 0, 0);
    // The login first: two recruiters' windows side by side on one log are told apart.
    return result.text(0, 2) + QStringLiteral(" · ") + result.text(0, 0) + QLatin1Char('@')
        + (host.isEmpty() ? QStringLiteral("localhost") : host);
}
