#pragma once

#include <QString>

// Why a statement did not take when the fault lies with the store rather than with the statement's
// values: another program holds the database, the disk is full, the file or its folder cannot be
// written, or the file cannot be read or written at all. None: the statement itself failed (a value
// with a single quote, a constraint), or nothing failed.
//
// A log shared on a server adds its own: the connection to the server is lost, the login may not do
// this, or the record was changed (Conflict) or deleted (Gone) by a colleague since it was read, or
// the server stopped the statement itself (Cancelled: its time limit, an administrator).
enum class StoreFault { None, Busy, DiskFull, ReadOnly, Io, Disconnected, Denied, Conflict, Gone, Cancelled };
