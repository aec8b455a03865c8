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

PgError PgResult::errorOf(const QByteArray &sqlState)
{
    if (sqlState.isEmpty())
        return PgError::Other;
    // Class 08 is a connection exception; 57P01 to 57P03 a server that shuts down or is not up yet.
    if (sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03")
        return PgError::ConnectionLost;
    if (sqlState == "42501") // insufficient_privilege
        return PgError::PermissionDenied;
    // serialization_failure, deadlock_detected, lock_not_available
    if (sqlState == "40001" || sqlState == "40P01" || sqlState == "55P03")
        return PgError::Conflict;
    if (sqlState == "57014") // query_canceled
        return PgError::Cancelled;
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
