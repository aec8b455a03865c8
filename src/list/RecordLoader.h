#pragma once

#include "RecordRows.h"
#include "StoreFault.h"
#include "ViewState.h"

#include <functional>

class RecordReading;

// What one reload read: the rows and the counters of the status summary.
struct LoadResult {
    bool ok = false; // false: the store could not read the view
    bool cancelled = false; // a newer reload took over before the rows were all read
    StoreFault fault = StoreFault::None; // why the store could not read; None when it could
    RecordRows rows;
    int arrived = 0;
    int followedUp = 0;
};

class QThreadPool;

// Reads the rows of a reload from the store. It touches no widget, so it runs on any thread. A sort
// in memory borrows a free thread of pool, the pool the reload runs in (see RecordRows::sortByField).
namespace RecordLoader {
LoadResult load(RecordReading &store, const ListReading &reading, const std::function<bool()> &cancelled = {},
    QThreadPool *pool = nullptr);
}
