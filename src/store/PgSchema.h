#pragma once

#include "PgResult.h"

#include <QByteArray>

class PgConnection;

// The log's tables and functions on a server (ServerSchema.sql): the records, the lookup lists, the
// records' history with the triggers that keep it, and the sort key of texts, in the connection's
// default schema.
namespace PgSchema {

// The script that creates them.
QByteArray script();

// Whether all of them exist, as the connection sees them; false as well when the question failed
// (then failure, when given, says why).
bool exists(PgConnection &connection, PgResult *failure = nullptr);

// Creates what is missing, all in one transaction, so that a log is either complete or not there.
// Nothing is run when everything exists, so a login that may only read a log (and create nothing)
// opens it all the same; a login that may not create a missing table gets
// PgError::PermissionDenied. Two programs that find the log missing at the same moment create it
// one after the other, the second finding it complete.
PgResult ensure(PgConnection &connection);

} // namespace PgSchema
