#pragma once

#include <QString>

// Why an operation of the store did not take, each cause named once. Rejected: the statement refused
// its values (a value with a single quote, a constraint, a text the store cannot take). The store's
// own faults: another program holds the database (Busy), the disk is full, the file or its folder
// cannot be written (ReadOnly), the file cannot be read or written at all (Io).
//
// A log shared on a server adds its own: the connection to the server is lost, the login may not do
// this, or the record was changed (Conflict) or deleted (Gone) by someone since it was read, or the
// server stopped the statement itself (Cancelled: its time limit, an administrator).
//
// None is no fault: what a fault still is before anything failed. A result that failed never
// carries it (StoreResult's success says that nothing did).
enum class StoreFault { None, Rejected, Busy, DiskFull, ReadOnly, Io, Disconnected, Denied, Conflict, Gone, Cancelled };
