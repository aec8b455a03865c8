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

// The same layer for a file that no other connection or program uses while it is written (a
// backup being made): it also gathers writes to pages that follow each other and writes them as
// one, up to 64 KiB, so that a commit of a hundred thousand pages is under two thousand calls. What is
// gathered is written before anything else is done with the file, its sync and close included.
// On Linux the disk is also told to start taking the written pages every 8 MB, so that the
// commit's sync finds few left to write.
const char *gatheringName();

} // namespace ReadAheadVfs
