#include "PgSchema.h"

#include "FaultWording.h"
#include "PgConnection.h"
#include "Record.h"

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

QByteArray scriptFile()
{
    QFile file(QStringLiteral(":/store/ServerSchema.sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray script()
{
    return withFields(scriptFile());
}

namespace {

// The template with each {X*} made every field's column after X, joined by ", ".
QByteArray withLists(QByteArray text)
{
    for (qsizetype open = text.indexOf('{'); open >= 0; open = text.indexOf('{', open + 1)) {
        const qsizetype close = text.indexOf("*}", open);
        if (close < 0)
            break;
        const QByteArray prefix = text.mid(open + 1, close - open - 1);
        if (prefix.contains('{') || prefix.contains('}'))
            continue;
        const QByteArray list = RecordFields::columnList(prefix.constData()).replace(",", ", ");
        text.replace(open, close + 2 - open, list);
        open += list.size() - 1;
    }
    return text;
}

} // namespace

QByteArray withFields(const QByteArray &file)
{
    const QByteArray fieldsMark = "-- fields: ";
    const QByteArray eachMark = "-- each field: ";
    const QByteArray commasMark = "-- each field, commas between: ";
    const QByteArray endMark = "-- end of each field";
    const QList<QByteArray> lines = file.split('\n');
    QList<QByteArray> made;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        made << line;
        const QByteArray mark = line.trimmed();
        const QByteArray indent = line.left(line.indexOf("--"));
        if (mark.startsWith(fieldsMark)) {
            made << indent + withLists(mark.mid(fieldsMark.size()));
            ++i; // the line it stands for
            continue;
        }
        const bool commas = mark.startsWith(commasMark);
        if (!commas && !mark.startsWith(eachMark))
            continue;
        const QByteArray pattern = mark.mid(commas ? commasMark.size() : eachMark.size());
        for (int f = 0; f < RecordFields::Count; ++f) {
            QByteArray fieldLine = indent + QByteArray(pattern).replace("{column}", RecordFields::column(RecordFields::Field(f)));
            if (commas && f == RecordFields::Count - 1 && fieldLine.endsWith(','))
                fieldLine.chop(1);
            made << fieldLine;
        }
        while (++i < lines.size() && lines[i].trimmed() != endMark) { }
        if (i == lines.size())
            return QByteArray();
        made << lines[i];
    }
    return made.join('\n');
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
