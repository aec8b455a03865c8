#pragma once

#include <QString>

class PgConnection;
class QTextStream;

// Moves a single-user log onto a server: every record of the log's file, with its own id, and the
// three name lists beside the file go into the server's log, which has to be empty. Either all of
// it arrives or nothing does: a log half copied would be worse than none, as nobody could tell
// which records are missing.
class ServerUpload {
public:
    // Copies file and its lists into the log that server's connection opens, creating the log's
    // tables when they are missing. Says on out what it copied and returns 0; otherwise says on err
    // why nothing was copied (no connection, a file that is no log, a server log that is not empty,
    // a value the server refused) and returns 1.
    static int run(const QString &file, PgConnection &server, QTextStream &out, QTextStream &err);
};
