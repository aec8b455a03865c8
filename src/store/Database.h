#pragma once

#include "RecordSet.h"

#include <QMutex>
#include <QString>
#include <QVariantList>

struct sqlite3;

// The one connection to the record store. Every statement and every whole query loop holds the
// connection's lock, so the user-interface thread and the workers never interleave on it.
class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Path of the database file under a run directory: run directory, "date", "hrdate.qzpt".
    static QString dataFolder(const QString &runDirectory);
    static QString databaseFile(const QString &runDirectory);

    // Writes the empty database: page size 1024, UTF-8, no auto-vacuum, the one table, no rows.
    static bool createEmpty(const QString &path);

    // Creates the data folder and the empty database when the file is missing, then opens the file
    // for reading and writing. A file that is not a readable SQLite database counts as not opened.
    bool openInRunDirectory(const QString &runDirectory);

    bool isOpen() const;
    bool open(const QString &path);

    // Runs one statement with its values bound in order. A text value holding a single quote makes
    // the statement count as failed without being run.
    bool execute(const QString &sql, const QVariantList &values = {});

    // Prepares a query; the record set holds the connection until it is closed or destroyed. While
    // it runs, cancelled is asked now and then; once it answers true the query stops, also in the
    // middle of sorting, and the record set reports that it was interrupted.
    RecordSet query(const QString &sql, const QVariantList &values = {}, RecordSet::CancelCheck cancelled = {});

    static bool valuesAreAcceptable(const QVariantList &values);

private:
    sqlite3 *m_db = nullptr;
    QMutex m_mutex;
};
