#pragma once

#include "Record.h"
#include "StoreFault.h"

#include <QString>

#include <vector>

// What became of one write. Not ok with no fault: the statement failed on its values (a text with
// a single quote, a constraint of the store).
struct WriteResult {
    bool ok = false;
    StoreFault fault = StoreFault::None;
    int changed = 0; // records the write changed
};

// The ids a lookup found. Not ok: the lookup could not read to its end, which proves nothing.
struct Lookup {
    bool ok = false;
    StoreFault fault = StoreFault::None;
    std::vector<qint64> ids;
};

// Writing records one at a time, as the editor and the deletion do, and finding the records a write
// is about. A text holding a single quote makes its operation fail unrun, as every statement of the
// program always has.
class RecordWriting {
public:
    virtual ~RecordWriting() = default;

    // Adds the record; its id is not used.
    virtual WriteResult insert(const Record &record) = 0;
    // Stores every field of the record whose id the record holds. A server refuses it with
    // StoreFault::Conflict when the record's version is no longer the stored one, and with
    // StoreFault::Gone when the record no longer exists.
    virtual WriteResult update(const Record &record) = 0;
    virtual WriteResult remove(qint64 id) = 0;
    // The records with this applicant and telephone, stored as this program writes them or as the
    // GBK bytes of an older one.
    virtual Lookup findPair(const QString &applicant, const QString &telephone) = 0;
    virtual Lookup findId(qint64 id) = 0;
};
