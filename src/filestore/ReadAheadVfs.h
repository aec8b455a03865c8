#pragma once

// SQLite reads the database a page (1024 bytes here) at a time, one system call each: a million
// records are a hundred thousand calls, more time than SQLite's own work. This file layer reads
// the main database file in large chunks and serves the pages from the chunk last read. It drops
// the chunk whenever the file may have changed: at every write, truncate and lock change of this
// connection, so another program's writes (which need the lock) are never served stale. A file in
// WAL mode is read as SQLite reads it, with no chunk.
namespace ReadAheadVfs {

// Registers the layer once (not as the default) and returns its name for sqlite3_open_v2.
const char *name();

} // namespace ReadAheadVfs
