#include "PgSchema.h"

#include "FaultWording.h"
#include "PgConnection.h"

#include <QFile>

namespace {

// The key of the transaction lock under which the schema is created: any number, the same in every
// copy of the program, that no other program of the database is likely to lock.
const qint64 schemaLockKey = 0x7265637275697431; // "recruit1"

// The version of ServerSchema.sql; its function recruitment_schema_version() returns the same.
constexpr int schemaVersion = 5;

// The log's owner: the login that may upgrade it.
QString ownerOf(PgConnection &connection)
{
    const PgResult owner
        = connection.execute("select pg_get_userbyid(relowner) from pg_class where oid = 'main_qzpt_com'::regclass");
    return owner.ok() && owner.rowCount() == 1 ? owner.text(0, 0) : QString();
}

PgResult tooNew(int found, PgConnectFailure::LogRefusal *refusal)
{
    if (refusal)
        *refusal = PgConnectFailure::LogRefusal::TooNew;
    return PgResult(PgError::Other,
        FaultWording::told(FaultWording::Notice::LogTooNew, { QString::number(found), QString::number(schemaVersion) })
            .text);
}

PgResult needsOwner(int found, const QString &owner, const PgResult &said, PgConnectFailure::LogRefusal *refusal)
{
    if (refusal)
        *refusal = PgConnectFailure::LogRefusal::NeedsUpgrade;
    return PgResult(PgError::Other,
        FaultWording::told(FaultWording::Notice::LogNeedsUpgrade,
            { QString::number(found), QString::number(schemaVersion), owner,
                said.message().section(QLatin1Char('\n'), 0, 0) })
            .text);
}

} // namespace

namespace PgSchema {

QByteArray script()
{
    QFile file(QStringLiteral(":/store/ServerSchema.sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int version()
{
    return schemaVersion;
}

int versionOf(PgConnection &connection, PgResult *failure)
{
    // Looked up by name, as an unqualified statement finds them: in the connection's search path.
    // What every version has: without it the log is missing, or half of one.
    const PgResult found = connection.execute("select to_regclass('main_qzpt_com') is not null"
                                              " and to_regclass('lookup_list') is not null"
                                              " and to_regclass('record_history') is not null"
                                              " and to_regprocedure('gbk_key(text)') is not null"
                                              " and to_regprocedure('stored_date(text)') is not null"
                                              " and to_regprocedure('main_qzpt_com_notify()') is not null"
                                              " and to_regprocedure('main_qzpt_com_number_change()') is not null,"
                                              " to_regprocedure('recruitment_schema_version()') is not null");
    if (failure)
        *failure = found;
    if (!found.ok() || found.rowCount() != 1)
        return -1;
    if (found.bytes(0, 0) != "t")
        return 0;
    if (found.bytes(0, 1) != "t")
        return 1;
    const PgResult said = connection.execute("select recruitment_schema_version()");
    if (failure)
        *failure = said;
    return said.ok() && said.rowCount() == 1 ? int(said.integer(0, 0)) : -1;
}

bool exists(PgConnection &connection, PgResult *failure)
{
    return versionOf(connection, failure) == schemaVersion;
}

PgResult ensure(PgConnection &connection, PgConnectFailure::LogRefusal *refusal)
{
    if (refusal)
        *refusal = PgConnectFailure::LogRefusal::None;
    PgResult failure;
    int found = versionOf(connection, &failure);
    if (found < 0 || found == schemaVersion)
        return failure;
    if (found > schemaVersion)
        return tooNew(found, refusal);
    const QByteArray sql = script();
    if (sql.isEmpty())
        return PgResult(PgError::Other, QStringLiteral("the schema script is missing from the program"));

    PgResult result = connection.execute("begin");
    if (!result.ok())
        return result;
    // The notices of CREATE ... IF NOT EXISTS on what exists tell nothing worth printing.
    result = connection.execute("set local client_min_messages = warning");
    if (result.ok())
        result = connection.execute("select pg_advisory_xact_lock($1)", { schemaLockKey });
    // Whoever held the lock may have created or upgraded everything meanwhile.
    if (result.ok())
        found = versionOf(connection, &result);
    if (result.ok() && found > schemaVersion)
        result = tooNew(found, refusal);
    else if (result.ok() && found < schemaVersion)
        result = connection.executeScript(sql);
    if (result.ok())
        result = connection.execute("commit");
    if (!result.ok()) {
        connection.execute("rollback");
        // A log of an earlier version that this login may not change: who may.
        if (found > 0 && found < schemaVersion && result.error() == PgError::PermissionDenied)
            result = needsOwner(found, ownerOf(connection), result, refusal);
    }
    return result;
}

} // namespace PgSchema
