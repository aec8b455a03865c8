#pragma once

// Why a statement did not take when the fault lies with the store rather than with the statement's
// values: another program holds the database, the disk is full, the file or its folder cannot be
// written, or the file cannot be read or written at all. None: the statement itself failed (a value
// with a single quote, a constraint), or nothing failed.
enum class StoreFault { None, Busy, DiskFull, ReadOnly, Io };

// The fault behind an SQLite result code.
StoreFault storeFaultOf(int sqliteCode);
