#pragma once

#include "Record.h"
#include "StoreResult.h"

#include <QString>

#include <vector>

// The ids of the records a lookup found.
using RecordIds = std::vector<qint64>;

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
    // The records with this applicant and telephone, stored as this program writes them or as the
    // GBK bytes of an older one.
    virtual StoreResult<RecordIds> findPair(const QString &applicant, const QString &telephone) = 0;
    virtual StoreResult<RecordIds> findId(qint64 id) = 0;
};
