#pragma once

#include <QString>

struct sqlite3;

// A second connection to a database file, held the way another program on the same machine would
// hold it: it takes and keeps locks, writes behind this program's back and reads rows raw, with
// SQLite's own defaults and no busy handling, so it never waits on the program under test.
// Closing it (also by destroying it) rolls back a transaction it left open.
class OtherProgram {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Opens path; a missing file is created unless the access is read-only.
    explicit OtherProgram(const QString &path, Access access = Access::ReadWrite);
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Runs a script of statements separated by semicolons ("begin immediate; insert ..."),
    // stopping at the first that fails. True when every one succeeded; errorMessage() says why not.
    bool run(const QString &script);
    // The rows a query reads before it ends or fails: a damaged page stops it early.
    int rowsRead(const QString &query);
    QString errorMessage() const { return m_error; }
    void close();

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};
