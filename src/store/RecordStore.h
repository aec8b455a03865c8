#pragma once

#include "ImportSession.h"
#include "LookupLists.h"
#include "ReadingHook.h"
#include "TeamExtras.h"
#include "Record.h"
#include "RecordView.h"
#include "StoreFault.h"
#include "TextCodec.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <memory>
#include <optional>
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

// The records in the words of the features: reading a view of them, counting them for the charts,
// adding, changing and removing them, finding them by id or by applicant and telephone, copying
// them for a backup. A kind of store implements it once, so that no window writes a statement of
// its own. A text holding a single quote makes its operation fail unrun, as every statement of the
// program always has. Every function may be called from any thread.
//
// Threads, connections and what may not nest:
//
// | who calls                                   | file (Database)           | server (PgRecords)           |
// |---------------------------------------------|---------------------------|------------------------------|
// | a reload's reading, chart counts (workers)  | the one connection, under | the reading session          |
// |                                             | its fair lock             |                              |
// | the windows' saves, deletions, history,     | the same; on the window's | the writing session, on a    |
// | backup (WindowThreadStore's worker for a    | thread                    | worker while the window      |
// | shared log)                                 |                           | turns (WindowThreadStore)    |
// | an import (a worker)                        | an ImportSession: the     | the batch session            |
// |                                             | file's write lock and the |                              |
// |                                             | connection until it goes  |                              |
// | the live list (window's thread)             | —                         | a connection of its own; its |
// |                                             |                           | reconnects on a worker; our  |
// |                                             |                           | sessions' pids from atomics  |
//
// A thread that holds an ImportSession may not call the store itself until the session is gone: the
// file's connection is the batch's, and the call would wait for it for ever (a server answers it on
// another session, but nothing may rely on that). A row handed to readView's callback may not call
// the store either: the reading holds its connection until the last row.
class RecordStore : public LookupLists {
public:
    virtual ~RecordStore();

    // Opens the records for reading and writing: the single-user file in the run directory's data
    // folder (created empty when missing), or the log on a server. False when they cannot be used.
    virtual bool openInRunDirectory(const QString &runDirectory) = 0;
    virtual bool isOpen() const = 0;

    // Reads the records of a view in its order, handing each to row. cancelled is asked now and
    // then; once it answers true the reading stops and says so. A reader that converts the texts
    // itself gives a hook: it is then told how the rows come (their texts' rule, a date order
    // newest first) and may be handed them all once more (ReadingHook).
    virtual ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook = nullptr)
        = 0;
    // Records of each month of the year that satisfy the measure, January first, each in the month
    // its stored date reads as, whatever form the date was stored in; nothing when the store could
    // not count (fault, when given, then says why if the store knows).
    virtual std::optional<std::array<int, 12>> countMonthly(
        int year, MonthlyMeasure measure, StoreFault *fault = nullptr)
        = 0;
    // Records dated from the first day through the whole last day, split by the flag (arrived or
    // followed up); nothing when the store could not count.
    virtual std::optional<FlagCount> countRange(
        const QDate &first, const QDate &last, RecordFields::Field flag, StoreFault *fault = nullptr)
        = 0;

    // Writes every record into a single-user file at path, through a file beside it that replaces
    // path only once it is complete. fault, when given, says why a copy failed when the store knows
    // (a lost connection); None for a fault of the file written.
    virtual bool copyTo(const QString &path, StoreFault *fault = nullptr) = 0;
    // Whether path names the file the records are kept in, by whatever name or link.
    virtual bool isDatabaseFile(const QString &path) const = 0;

    // Adds the record; its id is not used.
    virtual WriteResult insert(const Record &record) = 0;
    // Stores every field of the record whose id the record holds.
    virtual WriteResult update(const Record &record) = 0;
    virtual WriteResult remove(qint64 id) = 0;
    // The records with this applicant and telephone, stored as this program writes them or as the
    // GBK bytes of an older one.
    virtual Lookup findPair(const QString &applicant, const QString &telephone) = 0;
    virtual Lookup findId(qint64 id) = 0;

    // Hands every record's id, applicant and telephone to sink; records without both are left out.
    // False when not every record could be read; fault, when given, then says why if the store
    // knows (a lost connection).
    virtual bool readPairs(
        const std::function<void(qint64 id, const QString &applicant, const QString &telephone)> &sink,
        StoreFault *fault = nullptr)
        = 0;
    // Begins a batch of an import; it holds the store until it is destroyed, which undoes what was
    // not committed.
    virtual std::unique_ptr<ImportSession> beginImport() = 0;
    // A watcher collects the ids of the records that anyone inserts or changes from now on.
    virtual int watchChanges() = 0;
    virtual void unwatchChanges(int watcher) = 0;

    // What a team's log adds (its rights, stamps, history, live changes); null from a single-user
    // file, which keeps none of them and allows everything. Whoever gets them tells colleagues'
    // doings as theirs.
    virtual TeamExtras *team() = 0;

    // Whether the record's texts may be stored at all: a text with a single quote may not.
    static bool acceptsTexts(const Record &record);
};
