#include "PgResult.h"

#include <libpq-fe.h>

#include <cstdlib>

PgResult::PgResult()
    : m_error(PgError::ConnectionLost)
    , m_message(QStringLiteral("no connection to the server"))
{
}

PgResult::PgResult(PgError error, const QString &message)
    : m_error(error)
    , m_message(message)
{
}

PgResult::PgResult(PGconn *connection, PGresult *result)
    : m_result(result, PQclear)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    switch (status) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
    case PGRES_COPY_IN:
    case PGRES_EMPTY_QUERY:
        return;
    default:
        break;
    }
    m_message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)).trimmed();
    // A broken connection is what matters most, whatever the server managed to say before it went
    // (a terminated session says "administrator command" with an SQLSTATE of its own).
    if (!connection || PQstatus(connection) == CONNECTION_BAD)
        m_error = PgError::ConnectionLost;
    else
        m_error = errorOf(sqlState());
}

QByteArray PgResult::sqlState() const
{
    const char *state = m_result ? PQresultErrorField(m_result.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}

namespace {

// The server's errors by SQLSTATE, a whole code or a class of them (its first two characters);
// the first entry that matches decides, so the codes come before their classes. Whatever is not
// here is the statement's own failure.
const struct {
    const char *state;
    PgError error;
} serverErrors[] = {
    { "57P01", PgError::ConnectionLost }, // admin_shutdown: the server shuts down
    { "57P02", PgError::ConnectionLost }, // crash_shutdown
    { "57P03", PgError::ConnectionLost }, // cannot_connect_now: the server is not up yet
    { "57014", PgError::Cancelled }, // query_canceled: by us, or by the server's time limit
    { "42501", PgError::PermissionDenied }, // insufficient_privilege
    { "40001", PgError::Conflict }, // serialization_failure
    { "40P01", PgError::Conflict }, // deadlock_detected
    { "55P03", PgError::Conflict }, // lock_not_available: the lock limit ran out
    { "53100", PgError::DiskFull }, // disk_full
    { "53200", PgError::OutOfResources }, // out_of_memory
    { "53300", PgError::OutOfResources }, // too_many_connections
    { "53400", PgError::OutOfResources }, // configuration_limit_exceeded (temp_file_limit)
    { "53", PgError::OutOfResources }, // insufficient resources
    { "08", PgError::ConnectionLost }, // connection exceptions
};

} // namespace

PgError PgResult::errorOf(const QByteArray &sqlState)
{
    if (sqlState.size() != 5)
        return PgError::Other;
    for (const auto &entry : serverErrors) {
        if (sqlState.startsWith(entry.state))
            return entry.error;
    }
    return PgError::Other;
}

int PgResult::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return !m_result || PQgetisnull(m_result.get(), row, column);
}

QByteArrayView PgResult::view(int row, int column) const
{
    if (isNull(row, column))
        return QByteArrayView();
    return QByteArrayView(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

QByteArray PgResult::bytes(int row, int column) const
{
    if (isNull(row, column))
        return QByteArray();
    const int size = PQgetlength(m_result.get(), row, column);
    if (size == 0)
        return QByteArray("", 0);
    return QByteArray(PQgetvalue(m_result.get(), row, column), size);
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return QString();
    const int size = PQgetlength(m_result.get(), row, column);
    if (size == 0)
        return QString(QLatin1String(""));
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column), size);
}

qint64 PgResult::integer(int row, int column) const
{
    // Read in place: a reading calls this for every one of a million rows.
    return isNull(row, column) ? 0 : std::strtoll(PQgetvalue(m_result.get(), row, column), nullptr, 10);
}

qint64 PgResult::affectedRows() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLongLong() : 0;
}
