#pragma once

#include "PgConnectFailure.h"
#include "PgResult.h"

#include <QByteArray>

class PgConnection;

// The log's tables and functions on a server (ServerSchema.sql): the records, the lookup lists, the
// records' history with the triggers that keep it, and the sort key of texts, in the connection's
// default schema. The log carries the version of its schema; this program's is version().
namespace PgSchema {

// The script that creates them, or brings a log of an earlier version up to date: ServerSchema.sql
// with its lines of the record's fields made from RecordFields (the file says how).
QByteArray script();
// ServerSchema.sql as it is, which an administrator may run by hand.
QByteArray scriptFile();
// The script that file makes with the fields of RecordFields; empty when a block of the fields has
// no end.
QByteArray withFields(const QByteArray &file);

// The schema version this program makes and reads.
int version();

// The version of the log the connection sees: 0 when the log is missing or incomplete, 1 for a log
// of the first release (which did not say its version); -1 when the question failed (then failure,
// when given, says why).
int versionOf(PgConnection &connection, PgResult *failure = nullptr);

// Whether the whole log of this program's version exists, as the connection sees it.
bool exists(PgConnection &connection, PgResult *failure = nullptr);

// Creates what is missing, or brings a log of an earlier version up to date, all in one
// transaction, so that a log is either complete or as it was. Nothing is run when the log is of
// this version, so a login that may only read a log (and create nothing) opens it all the same; a
// login that may not create a missing table gets PgError::PermissionDenied. A log of an earlier
// version that the login may not upgrade, and one of a later version, are refused with
// PgError::Other and a message for the user that says who may upgrade it, or which program to
// install, and refusal says which of the two it was. Two programs that find the log missing or old
// at the same moment create or upgrade it one after the other, the second finding it complete.
PgResult ensure(PgConnection &connection, PgConnectFailure::LogRefusal *refusal = nullptr);

} // namespace PgSchema
