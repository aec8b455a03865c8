// The writes of the single-user file: a record added, saved or deleted, and the finding of a record
// before a write.
#include "Database.h"
#include "FileStatements.h"
#include "SingleQuote.h"

#include "TextCodec.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

using FileStatements::doneOf;
using FileStatements::fieldValues;

namespace {

StoreResult<RecordIds> idsOf(RecordSet &set)
{
    if (!set.isOpen())
        return StoreResult<RecordIds>::failed(set.fault());
    RecordIds ids;
    set.step();
    while (!set.atEnd()) {
        ids.push_back(set.integer(0));
        set.step();
    }
    if (set.failed())
        return StoreResult<RecordIds>::failed(set.fault());
    return ids;
}
}

StoreResult<> Database::insert(const Record &record)
{
    StoreFault fault = StoreFault::None;
    const bool ok = execute(QString::fromLatin1(RecordFields::insertStatement('?')), fieldValues(record), &fault);
    return doneOf(ok, fault);
}

StoreResult<> Database::update(const Record &record)
{
    QVariantList values = fieldValues(record);
    values << record.id;
    if (!m_db)
        return StoreResult<>::failed(StoreFault::Io);
    QMutexLocker<FairLock> locker(&m_mutex);
    const int changed = runLocked("update main_qzpt_com set " + RecordFields::assignments('?') + " where id=?", values);
    if (changed < 0)
        return StoreResult<>::failed(m_lastFault);
    // No row holds the id any more: the record was deleted since it was read.
    if (changed == 0)
        return StoreResult<>::failed(StoreFault::Gone);
    return Done();
}

StoreResult<> Database::remove(qint64 id)
{
    StoreFault fault = StoreFault::None;
    const bool ok = execute(QStringLiteral("delete from main_qzpt_com where id=?"), { id }, &fault);
    return doneOf(ok, fault);
}

void Database::removeEach(const RecordIds &ids, const RemovalOutcome &outcome)
{
    // One transaction per batch: a commit per record (each a write of the journal and the file)
    // made a deletion of tens of thousands take most of a minute. The connection is let go between
    // batches, so that the list and an import get their turns.
    const size_t batchSize = 5000;
    const QByteArray sql = QByteArrayLiteral("delete from main_qzpt_com where id=?");
    size_t next = 0;
    while (next < ids.size()) {
        const size_t end = std::min(ids.size(), next + batchSize);
        bool committed = false;
        StoreFault beginFault = StoreFault::None;
        std::vector<std::pair<size_t, StoreFault>> failed; // records the store refused, the batch going on
        {
            QMutexLocker<FairLock> locker(&m_mutex);
            if (!m_db)
                return;
            if (runLocked(QByteArrayLiteral("begin immediate"), {}) >= 0) {
                // A statement that fails undoes itself alone (a trigger's refusal, a constraint);
                // one that takes the transaction with it (a full disk, an I/O error) undoes the batch.
                bool lost = false;
                for (size_t i = next; i < end && !lost; ++i) {
                    if (runLocked(sql, { ids[i] }) >= 0)
                        continue;
                    lost = sqlite3_get_autocommit(m_db) != 0;
                    failed.emplace_back(i, m_lastFault);
                }
                committed = !lost && runLocked(QByteArrayLiteral("commit"), {}) >= 0;
                if (!committed && !sqlite3_get_autocommit(m_db))
                    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
            } else {
                beginFault = m_lastFault;
            }
        }
        size_t i = next;
        if (committed) {
            auto refused = failed.cbegin();
            for (; i < end; ++i) {
                const bool fails = refused != failed.cend() && refused->first == i;
                if (!outcome(i, fails ? StoreResult<>::failed(refused->second) : StoreResult<>(Done())))
                    return;
                if (fails)
                    ++refused;
            }
            next = end;
            continue;
        }
        if (beginFault != StoreFault::None) {
            // The file could not be had for the batch (another program's lock, waited for as long
            // as any statement waits): that is the first record's outcome.
            if (!outcome(i, StoreResult<>::failed(beginFault)))
                return;
            ++i;
        }
        // Nothing of the batch stands: its records are deleted once more one by one, each with its
        // own outcome.
        for (; i < end; ++i)
            if (!outcome(i, remove(ids[i])))
                return;
        next = end;
    }
}

StoreResult<RecordIds> Database::findPair(const QString &applicant, const QString &telephone)
{
    // A text with a single quote finds no record: the write that follows then fails on it.
    RecordSet set = query(QStringLiteral("select id from main_qzpt_com where cast(%1 as text) in (?,?) and cast(%2 as text) "
                                         "in (?,?)")
                              .arg(QLatin1String(RecordFields::column(RecordFields::Applicant)),
                                  QLatin1String(RecordFields::column(RecordFields::Telephone))),
        { applicant, TextCodec::toGbk(applicant), telephone, TextCodec::toGbk(telephone) });
    if (!set.isOpen() && SingleQuote::inAny({ applicant, telephone }))
        return RecordIds();
    return idsOf(set);
}

StoreResult<RecordIds> Database::findId(qint64 id)
{
    RecordSet set = query(QStringLiteral("select id from main_qzpt_com where id=?"), { id });
    return idsOf(set);
}
