#pragma once

#include "LookupLists.h"
#include "Record.h"
#include "RecordImport.h"
#include "RecordReading.h"
#include "RecordWriting.h"
#include "TeamExtras.h"

#include <QString>

// A store of the records, made up of the roles its callers need, each an interface of its own that
// both kinds of store implement once (but the team's extras, which a server's log alone has), so
// that no window writes a statement of its own and no caller asks which store it has:
//
// | role            | what it does                                            | who uses it                  |
// |-----------------|---------------------------------------------------------|------------------------------|
// | RecordReading   | reads views (readView, with a ReadingHook for the list) | the list's reloads, charts,  |
// |                 | and counts them (countMonthly, countRange, countGroups) | the report                   |
// | RecordWriting   | adds, changes and removes a record, finds records by    | the editor, the deletion     |
// |                 | id or by applicant and telephone                        |                              |
// | RecordImport    | reads every pair, watches others' changes, begins an    | the CSV import               |
// |                 | ImportSession that takes lines and hands back outcomes  |                              |
// | LookupLists     | reads and saves the three lookup lists                  | the editor, its list editor  |
// | RecordStore     | opens the records, copies them for a backup, and gives  | the main window, the backup  |
// |                 | the team's extras where there are any (team())          |                              |
// | TeamExtras      | rights, stamps, history, live changes: a server's alone | the windows, the live list   |
//
// A text holding a single quote makes its operation fail unrun, as every statement of the program
// always has. Every function may be called from any thread.
//
// Threads, connections and what may not nest:
//
// | who calls                                   | file (Database)           | server (PgRecords)           |
// |---------------------------------------------|---------------------------|------------------------------|
// | a reload's reading, chart and report counts | the one connection, under | the reading session; a count |
// | (workers): RecordReading                    | its fair lock             | the writing one while a      |
// |                                             |                           | reading holds the reading one|
// | the windows' saves, deletions, lookup       | the same, on a worker     | the writing session, on a    |
// | lists, history, backup (the main window's   | while the window turns;   | worker while the window      |
// | WindowThreadStore's worker): RecordWriting, | a lookup list is a file   | turns                        |
// | LookupLists, TeamExtras, copyTo             | of its own                |                              |
// | an import (a worker): RecordImport          | an ImportSession: the     | the batch session            |
// |                                             | file's write lock and the |                              |
// |                                             | connection until it goes  |                              |
// | the live list (window's thread): TeamExtras | —                         | a connection of its own; its |
// |                                             |                           | reconnects on a worker; our  |
// |                                             |                           | sessions' pids from atomics  |
// | the list's feed (workers): PgChangeFeed     | —                         | a connection of its own      |
//
// A thread that holds an ImportSession may not call the store itself until the session is gone: the
// file's connection is the batch's, and the call would wait for it for ever (a server answers it on
// another session, but nothing may rely on that). A row handed to readView's callback, or a call of
// its hook, may not call the store either: the reading holds its connection until the last row.
class RecordStore : public RecordReading, public RecordWriting, public RecordImport, public LookupLists {
public:
    virtual ~RecordStore();

    // Opens the records for reading and writing: the single-user file in the run directory's data
    // folder (created empty when missing), or the log on a server. False when they cannot be used.
    virtual bool openInRunDirectory(const QString &runDirectory) = 0;
    virtual bool isOpen() const = 0;

    // Writes every record into a single-user file at path, through a file beside it that replaces
    // path only once it is complete. A copy that failed says why when the store knows (a lost
    // connection); its fault is None for a fault of the file written.
    virtual StoreResult<> copyTo(const QString &path) = 0;
    // Whether a copy may replace the file at path: what an earlier file of that name left beside it
    // (a journal, a write-ahead log) is thrown away, unless another program has that file open.
    virtual bool clearCopyTarget(const QString &path) = 0;
    // Whether path names the file the records are kept in, by whatever name or link.
    virtual bool isDatabaseFile(const QString &path) const = 0;

    // What a team's log adds (its rights, stamps, history, live changes); null from a single-user
    // file, which keeps none of them and allows everything. Whoever gets them tells colleagues'
    // doings as theirs.
    virtual TeamExtras *team() = 0;
};
