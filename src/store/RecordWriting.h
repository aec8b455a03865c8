#pragma once

#include "Record.h"
#include "StoreResult.h"

#include <QString>

#include <functional>
#include <vector>

// The ids of the records a lookup found.
using RecordIds = std::vector<qint64>;
// What became of one record of a deletion of many: its place among the ids, and the outcome of its
// deletion. Returning false stops the deletion before the next record.
using RemovalOutcome = std::function<bool(size_t index, const StoreResult<> &removed)>;

// Writing records one at a time, as the editor and the deletion do, and finding the records a write
// is about. A text holding a single quote makes its operation fail unrun, as every statement of the
// program always has. A write that fails with no fault failed on its values (a text with a single
// quote, a constraint of the store); a lookup that fails could not read to its end, which proves
// nothing.
class RecordWriting {
public:
    virtual ~RecordWriting() = default;

    // Adds the record; its id is not used.
    virtual StoreResult<> insert(const Record &record) = 0;
    // Stores every field of the record whose id the record holds. A server refuses it with
    // StoreFault::Conflict when the record's version is no longer the stored one, and with
    // StoreFault::Gone when the record no longer exists.
    virtual StoreResult<> update(const Record &record) = 0;
    virtual StoreResult<> remove(qint64 id) = 0;
    // Deletes every record of ids, each on its own terms as remove does: one that fails is told as
    // failed and the others go on. A store writes them in batches, many at once; outcome hears of
    // every id in order, on the calling thread, once its batch is written.
    virtual void removeEach(const RecordIds &ids, const RemovalOutcome &outcome)
    {
        for (size_t i = 0; i < ids.size(); ++i)
            if (!outcome(i, remove(ids[i])))
                return;
    }
    // The records with this applicant and telephone, stored as this program writes them or as the
    // GBK bytes of an older one.
    virtual StoreResult<RecordIds> findPair(const QString &applicant, const QString &telephone) = 0;
    virtual StoreResult<RecordIds> findId(qint64 id) = 0;
};
