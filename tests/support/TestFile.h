#pragma once

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class Database;
class RecordStore;

// A single-user file's store of a case's own, for cases about the file: a second connection to the
// file under test, a backup read back, a store that is never opened. It is the program's own store of
// the file, seen as a RecordStore, with the few things of the file that the cases ask besides.
class TestFile {
public:
    TestFile();
    ~TestFile();
    TestFile(const TestFile &) = delete;
    TestFile &operator=(const TestFile &) = delete;

    // The file at path, or the one in a run directory's data folder (made empty when missing).
    bool open(const QString &path);
    bool openInRunDirectory(const QString &runDirectory);

    RecordStore &store();
    operator RecordStore &() { return store(); }
    // The file's store itself, for the file's store's own tests (which include Database.h).
    Database &database() { return *m_db; }

    // How long a statement waits for another connection's lock before it fails.
    void setBusyTimeout(int milliseconds);
    // Runs one statement with its values bound in order (? for each); false when it failed.
    bool execute(const QString &sql, const QVariantList &values = {});
    // Rows of a query as texts joined by '|'; "<not open>" alone when it could not run.
    QStringList rows(const QString &sql, const QVariantList &values = {});
    // The first value of a query's first row as a number; -1 when it read none.
    qint64 number(const QString &sql, const QVariantList &values = {});
    // Holds the file's write lock while work runs, as another program's write does. False when
    // another connection held it already: work ran all the same.
    bool holdWhile(const std::function<void()> &work);

private:
    std::unique_ptr<Database> m_db;
};
