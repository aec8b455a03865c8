// The writes of a log on a server on the writing session: a record added, saved or deleted, and
// the finding of a record before a write.
#include "PgRecords.h"

#include "PgStatements.h"

#include <QMutexLocker>

#include <algorithm>

using PgStatements::acceptable;
using PgStatements::fieldValues;

namespace {

StoreResult<RecordIds> idsOf(const PgResult &result, StoreFault fault)
{
    if (!result.ok())
        return StoreResult<RecordIds>::failed(fault);
    RecordIds ids;
    for (int r = 0; r < result.rowCount(); ++r)
        ids.push_back(result.integer(r, 0));
    return ids;
}

// A write's outcome without the count of the records it changed.
StoreResult<> doneOf(const StoreResult<int> &written)
{
    if (!written.ok())
        return StoreResult<>::failed(written.fault());
    return Done();
}

} // namespace

StoreResult<int> PgRecords::write(const QByteArray &sql, const QVariantList &values)
{
    if (!acceptable(values))
        return StoreResult<int>::failed(StoreFault::Rejected);
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_writer, &fault))
        return StoreResult<int>::failed(fault);
    const PgResult result = m_writer.connection.execute(sql, values);
    // Nobody cancels the writer's statements: one that was stopped ran past its time limit.
    if (!result.ok())
        return StoreResult<int>::failed(result.error() == PgError::Cancelled ? StoreFault::Busy : faultOf(result));
    return int(result.affectedRows());
}

StoreResult<> PgRecords::insert(const Record &record)
{
    return doneOf(write(RecordFields::insertStatement('$'), fieldValues(record)));
}

StoreResult<> PgRecords::update(const Record &record)
{
    QVariantList values = fieldValues(record);
    values << record.id << record.version;
    // The server counts the record's versions; a save made over an older one than it holds would
    // overwrite what a colleague saved meanwhile.
    // The server's trigger counts the version up.
    const StoreResult<int> written = write("update main_qzpt_com set " + RecordFields::assignments('$') + " where id=$"
            + QByteArray::number(RecordFields::Count + 1) + " and version=$" + QByteArray::number(RecordFields::Count + 2),
        values);
    if (written.ok() && written.value() == 0) {
        const StoreResult<RecordIds> still = findId(record.id);
        return StoreResult<>::failed(!still.ok() ? still.fault()
                : still->empty()                 ? StoreFault::Gone
                                                 : StoreFault::Conflict);
    }
    return doneOf(written);
}

StoreResult<> PgRecords::remove(qint64 id)
{
    // Through the log's function: a login may delete records but not lock their table.
    return doneOf(write("select main_qzpt_com_delete($1)", { id }));
}

void PgRecords::removeEach(const RecordIds &ids, const RemovalOutcome &outcome)
{
    // One statement per batch: a round trip and a commit per record made a large deletion wait on
    // the network for every row. The statement deletes all of its batch or none; a batch that fails
    // is deleted once more record by record, each with its own outcome.
    const size_t batchSize = 2000;
    size_t next = 0;
    while (next < ids.size()) {
        const size_t end = std::min(ids.size(), next + batchSize);
        QByteArray list = "{";
        for (size_t i = next; i < end; ++i) {
            if (i > next)
                list += ',';
            list += QByteArray::number(ids[i]);
        }
        list += '}';
        const StoreResult<int> written
            = write("delete from main_qzpt_com where id = any($1::bigint[])", { QString::fromLatin1(list) });
        size_t i = next;
        if (written.ok()) {
            for (; i < end; ++i)
                if (!outcome(i, Done()))
                    return;
        } else {
            // A lock held past its limit, a lost connection or a refusal of the login would meet
            // the first record again the same way: it is that record's outcome.
            const StoreFault fault = written.fault();
            if (fault == StoreFault::Busy || fault == StoreFault::Disconnected || fault == StoreFault::Denied) {
                if (!outcome(i, StoreResult<>::failed(fault)))
                    return;
                ++i;
            }
            for (; i < end; ++i)
                if (!outcome(i, remove(ids[i])))
                    return;
        }
        next = end;
    }
}

StoreResult<RecordIds> PgRecords::findPair(const QString &applicant, const QString &telephone)
{
    // A text with a single quote finds no record: the write that follows then fails on it.
    if (!acceptable({ applicant, telephone }))
        return RecordIds();
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [&](PgConnection &connection) {
            return connection.execute("select id from main_qzpt_com where "
                    + QByteArray(RecordFields::column(RecordFields::Applicant)) + "=$1 and "
                    + RecordFields::column(RecordFields::Telephone) + "=$2",
                { applicant, telephone });
        },
        &fault);
    return idsOf(result, fault);
}

StoreResult<RecordIds> PgRecords::findId(qint64 id)
{
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [id](PgConnection &connection) {
            return connection.execute("select id from main_qzpt_com where id=$1", { id });
        },
        &fault);
    return idsOf(result, fault);
}
