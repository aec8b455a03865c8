#pragma once

#include "AccessRights.h"
#include "HistoryEntry.h"
#include "PgResult.h"
#include "RecordStamp.h"

#include <QtGlobal>

#include <vector>

class PgConnection;

// What the server says about the login and about a record's past: the login's rights, asked from
// its privileges on the log's tables (never from the names of the roles it holds, so that rights an
// administrator granted directly count just the same), and the stamps and history that the
// server's triggers keep. Each function returns what it found, nothing when the question failed
// (then failure, when given, says why).
namespace PgAccess {

// The commands the login may run:
//   See              select on the records
//   Change           see, and insert and update on the records (a record's id comes from its
//                    identity, which needs no privilege of its own)
//   Import           change, and temporary tables in the database (the import loads the file
//                    into one)
//   Delete           see, and delete on the records
//   EditLookupLists  select, insert, update and delete on the lookup lists
//   ReadHistory      select on the history (the server shows the history of existing records)
//   BackUp           a backup is a copy of the whole log: select on the records, the lookup lists
//                    and the history, and the history of deleted records, which the server shows
//                    only to those who may delete records. So backing up asks for delete on the
//                    records too: an administrator's privilege.
AccessRights privileges(PgConnection &connection, PgResult *failure = nullptr);

// Who added the record with this id and when, who changed it last and when.
RecordStamp stamp(PgConnection &connection, qint64 id, PgResult *failure = nullptr);

// The record's history, newest first. The history of a deleted record is there for those who may
// delete records; others get none.
std::vector<HistoryEntry> history(PgConnection &connection, qint64 id, PgResult *failure = nullptr);

} // namespace PgAccess
