#include "PgSchema.h"

#include "PgConnection.h"

#include <QFile>

namespace {

// The key of the transaction lock under which the schema is created: any number, the same in every
// copy of the program, that no other program of the database is likely to lock.
const qint64 schemaLockKey = 0x7265637275697431; // "recruit1"

} // namespace

namespace PgSchema {

QByteArray script()
{
    QFile file(QStringLiteral(":/store/ServerSchema.sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool exists(PgConnection &connection, PgResult *failure)
{
    // Looked up by name, as an unqualified statement finds them: in the connection's search path.
    const PgResult found = connection.execute("select to_regclass('main_qzpt_com') is not null"
                                              " and to_regclass('lookup_list') is not null"
                                              " and to_regclass('record_history') is not null"
                                              " and to_regprocedure('gbk_key(text)') is not null"
                                              " and to_regprocedure('stored_date(text)') is not null"
                                              " and to_regprocedure('main_qzpt_com_notify()') is not null"
                                              " and to_regprocedure('main_qzpt_com_number_change()') is not null");
    if (failure)
        *failure = found;
    return found.ok() && found.rowCount() == 1 && found.bytes(0, 0) == "t";
}

PgResult ensure(PgConnection &connection)
{
    PgResult failure;
    if (exists(connection, &failure))
        return failure;
    if (!failure.ok())
        return failure;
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
    // Whoever held the lock may have created everything meanwhile.
    if (result.ok() && !exists(connection, &result) && result.ok())
        result = connection.executeScript(sql);
    if (result.ok())
        result = connection.execute("commit");
    if (!result.ok())
        connection.execute("rollback");
    return result;
}

} // namespace PgSchema
