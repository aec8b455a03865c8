#include "PgAccess.h"

#include "PgConnection.h"
#include "Record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isTrue(const PgResult &result, int column)
{
    return result.bytes(0, column) == "t";
}

// A time the server sent as milliseconds since 1970 (a time zone's name in a session's settings
// says nothing reliable to the program), in the computer's own time zone; none for NULL.
QDateTime timeOf(const PgResult &result, int row, int column)
{
    if (result.isNull(row, column))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(result.integer(row, column));
}

// The value of a side of a change as the history holds it: a text, or null for none.
QString valueOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

namespace PgAccess {

AccessRights privileges(PgConnection &connection, PgResult *failure)
{
    // The tables are found as every statement of the program finds them; a missing one gives NULL,
    // which is no privilege.
    // A login writes records by their columns and deletes them, saves the lookup lists and takes
    // the import's lock through the log's functions, not by privileges on whole tables (which
    // would let it lock a table against every colleague); privileges on the whole table (the
    // owner's) count as well.
    const PgResult result = connection.execute(
        "select has_table_privilege(r, 'select'), has_any_column_privilege(r, 'insert'),"
        " has_any_column_privilege(r, 'update'),"
        " has_function_privilege(to_regprocedure('main_qzpt_com_delete(bigint)'), 'execute'),"
        " has_table_privilege(l, 'select'),"
        " has_function_privilege(to_regprocedure('lookup_list_save(text,text)'), 'execute'),"
        " has_function_privilege(to_regprocedure('main_qzpt_com_lock_for_import()'), 'execute'),"
        " has_table_privilege(h, 'select'), has_database_privilege(current_database(), 'temporary')"
        " from (select to_regclass('main_qzpt_com') r, to_regclass('lookup_list') l,"
        " to_regclass('record_history') h) tables");
    if (failure)
        *failure = result;
    AccessRights rights;
    if (!result.ok() || result.rowCount() != 1)
        return rights;
    const bool selectRecords = isTrue(result, 0);
    const bool insertRecords = isTrue(result, 1);
    const bool updateRecords = isTrue(result, 2);
    const bool deleteRecords = isTrue(result, 3);
    const bool readLists = isTrue(result, 4);
    const bool readHistory = isTrue(result, 7);
    rights.setAllowed(AccessRights::See, selectRecords);
    rights.setAllowed(AccessRights::Change, selectRecords && insertRecords && updateRecords);
    rights.setAllowed(
        AccessRights::Import, rights.allows(AccessRights::Change) && isTrue(result, 6) && isTrue(result, 8));
    rights.setAllowed(AccessRights::Delete, selectRecords && deleteRecords);
    rights.setAllowed(AccessRights::EditLookupLists, readLists && isTrue(result, 5));
    rights.setAllowed(AccessRights::ReadHistory, readHistory);
    rights.setAllowed(AccessRights::BackUp, selectRecords && readLists && readHistory && deleteRecords);
    return rights;
}

RecordStamp stamp(PgConnection &connection, qint64 id, PgResult *failure)
{
    const PgResult result = connection.execute("select created_by, (extract(epoch from created_at) * 1000)::bigint,"
                                               " changed_by, (extract(epoch from changed_at) * 1000)::bigint"
                                               " from main_qzpt_com where id = $1",
        { id });
    if (failure)
        *failure = result;
    RecordStamp stamp;
    if (!result.ok() || result.rowCount() != 1)
        return stamp;
    stamp.found = true;
    stamp.createdBy = result.text(0, 0);
    stamp.createdAt = timeOf(result, 0, 1);
    stamp.changedBy = result.text(0, 2);
    stamp.changedAt = timeOf(result, 0, 3);
    return stamp;
}

std::vector<HistoryEntry> history(PgConnection &connection, qint64 id, PgResult *failure)
{
    // Entries of one transaction share its time; their own order tells which came later. An upload
    // is one entry for every record it brought, shown with the record's own as the server shows
    // those: for a record that exists, or to those who may see the history of deleted ones.
    const PgResult result
        = connection.execute("select (extract(epoch from at) * 1000)::bigint, who, action, changes from record_history"
                             " where record_id = $1 or (action = 'upload' and records @> $1::bigint"
                             " and (has_table_privilege('main_qzpt_com', 'delete')"
                             " or has_function_privilege('main_qzpt_com_delete(bigint)', 'execute') or exists (select "
                             "from main_qzpt_com where id = $1)))"
                             " order by at desc, entry desc",
            { id });
    if (failure)
        *failure = result;
    std::vector<HistoryEntry> entries;
    if (!result.ok())
        return entries;
    entries.reserve(size_t(result.rowCount()));
    for (int row = 0; row < result.rowCount(); ++row) {
        HistoryEntry entry;
        entry.at = timeOf(result, row, 0);
        entry.who = result.text(row, 1);
        const QByteArray action = result.bytes(row, 2);
        entry.action = action == "insert" ? HistoryEntry::Added
            : action == "delete"          ? HistoryEntry::Deleted
            : action == "upload"          ? HistoryEntry::Uploaded
                                          : HistoryEntry::Changed;
        // Each changed column as "column": [before, after]; the fields in the record's order. An
        // upload says its file as "file": name.
        const QJsonObject changes = QJsonDocument::fromJson(result.bytes(row, 3)).object();
        if (entry.action == HistoryEntry::Uploaded) {
            entry.file = changes.value(QLatin1String("file")).toString();
            entries.push_back(std::move(entry));
            continue;
        }
        for (int f = 0; f < RecordFields::Count; ++f) {
            const auto field = RecordFields::Field(f);
            const QJsonValue change = changes.value(QLatin1String(RecordFields::column(field)));
            if (!change.isArray())
                continue;
            const QJsonArray sides = change.toArray();
            entry.changes.push_back({ RecordFields::caption(field), valueOf(sides.at(0)), valueOf(sides.at(1)) });
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace PgAccess
