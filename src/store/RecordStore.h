#pragma once

#include "Record.h"
#include "StoreFault.h"

#include <vector>

// What became of one write. Not ok with no fault: the statement failed on its values (a text with
// a single quote, a constraint of the store).
struct WriteResult {
    bool ok = false;
    StoreFault fault = StoreFault::None;
};

// The ids a lookup found. Not ok: the lookup could not read to its end, which proves nothing.
struct Lookup {
    bool ok = false;
    StoreFault fault = StoreFault::None;
    std::vector<qint64> ids;
};

// The records in the words of the features: adding, changing and removing them and finding them
// by id or by applicant and telephone. A kind of store implements it once, so that no window writes
// a statement of its own. A text holding a single quote makes its operation fail unrun, as every
// statement of the program always has.
class RecordStore {
public:
    virtual ~RecordStore();

    // Adds the record; its id is not used.
    virtual WriteResult insert(const Record &record) = 0;
    // Stores every field of the record whose id the record holds.
    virtual WriteResult update(const Record &record) = 0;
    virtual WriteResult remove(qint64 id) = 0;
    // The records with this applicant and telephone, stored as this program writes them or as the
    // GBK bytes of an older one.
    virtual Lookup findPair(const QString &applicant, const QString &telephone) = 0;
    virtual Lookup findId(qint64 id) = 0;
};
