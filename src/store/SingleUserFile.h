#pragma once

#include "RecordView.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// A single-user file written from records handed over one at a time as they arrive (the backup of
// a log kept on a server): each record with its id and its stored texts byte for byte. It is
// written beside its path under a name of its own and takes the path only once it is complete, so
// a writing that breaks off (a lost connection halfway through a million records) leaves whatever
// file had the path before, and no half file anywhere.
class SingleUserFile {
public:
    explicit SingleUserFile(const QString &path);
    // Removes the unfinished file unless finish() gave it the path.
    ~SingleUserFile();
    SingleUserFile(const SingleUserFile &) = delete;
    SingleUserFile &operator=(const SingleUserFile &) = delete;

    // Writes the empty single-user database beside the path and opens it; false when it cannot.
    bool begin();
    // Adds one record: its id and its fields' bytes (UTF-8 as the server gives them; a null view
    // is NULL). The version plays no part in a single-user file.
    bool add(const StoredRow &row);
    // Commits, and once the file is on the disk gives it the path, replacing what was there.
    bool finish();

private:
    void close();

    QString m_path;
    QString m_part;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    bool m_failed = false;
    bool m_finished = false;
};
