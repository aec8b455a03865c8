#pragma once

#include "RecordRows.h"
#include "ViewState.h"

#include <functional>

class Database;

// What one reload read: the rows and the counters of the status summary.
struct LoadResult {
    bool ok = false; // false: the query could not be run
    bool cancelled = false; // a newer reload took over before the rows were all read
    RecordRows rows;
    int arrived = 0;
    int followedUp = 0;
};

class QThreadPool;

// Runs a reload's query and reads every row. It touches no widget, so it runs on any thread. A sort
// in memory borrows a free thread of pool, the pool the reload runs in (see RecordRows::sortByField).
namespace RecordLoader {
LoadResult load(
    Database &db, const ListQuery &query, const std::function<bool()> &cancelled = {}, QThreadPool *pool = nullptr);
}
