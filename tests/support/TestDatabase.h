#pragma once

#include "RecordStore.h"
#include "TestFile.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <atomic>
#include <memory>

// A run directory of its own with an opened record store, and quick ways to fill and read it.
struct TestRecord {
    QString addtime;
    QString zt;
    QString yys;
    QString yps;
    QString tel;
    QString msr;
    QString yndg;
    QString bs;
    QString yngs;
};

// Adds count records (applicant 应聘者1, telephone 1381 and so on) in one statement.
bool fillRecords(TestFile &db, int count);
bool fillRecords(Database &db, int count);
// Overwrites a leaf page of the table halfway through a closed database file with bytes that are
// no page: the file keeps its size and its header.
bool damageTablePage(const QString &path);

// The behaviour tests hold for both kinds of store. By default the store is the single-user file in
// the run directory; when the environment variable RECRUITMENT_TEST_STORE is "server" (CTest sets it
// for the second run of a test, beside RECRUITMENT_TEST_SERVER), it is a log on the tests'
// PostgreSQL server, in a database that the test program's stores take in turn, emptied for each.
// The helpers speak SQL that both stores understand; a value goes as ? in either.
class TestDatabase {
public:
    // Later leaves the file to be opened by the code under test, as the program opens it at start;
    // a log on the server is open either way.
    enum class FileOpening { Now, Later };
    explicit TestDatabase(FileOpening opening = FileOpening::Now);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Whether this run's stores are logs on the server.
    static bool onServer();

    QString runDirectory() const { return m_dir.path(); }
    // The store the code under test is given.
    RecordStore &records();
    // On the server: the same log opened by a login of its own that may only read the records, as a
    // viewer: it counts, but changes nothing. None on the file, which knows no logins.
    std::unique_ptr<RecordStore> openAsViewer();
    // The server log's connection string, as a command line names it with --server; empty on the file.
    QString serverConninfo() const;
    // The single-user file itself, for cases about the file; never opened on the server.
    TestFile &db() { return m_db; }

    // Runs one statement with its values bound in order; false when it failed.
    bool execute(const QString &sql, const QVariantList &values = {});
    // Inserts a record as the program writes it; a null text stays NULL in the table.
    int insert(const TestRecord &record);
    // Adds count records as fillRecords does.
    bool fill(int count);
    // Rows of a query as texts joined by '|', for compact comparisons.
    QStringList rows(const QString &sql, const QVariantList &values = {});
    int count(const QString &where = QString());
    // Holds the store for a while, as another program's write does, so that its readers wait: the
    // file's connection through a batch, the server's table through a lock. Sets held once it
    // holds; meant to run on a thread of its own.
    void hold(int milliseconds, std::atomic<bool> &held);
    // Another program's transaction that keeps the store until release(): Writers keeps other
    // writers out, Everyone readers too. On the file a connection of its own in begin immediate or
    // begin exclusive; on the server a session of its own that locks the records' table in
    // exclusive or access exclusive mode, on which the store's statements wait out their lock
    // limit. False when it could not be had.
    enum class Keep { Writers, Everyone };
    bool keepOut(Keep keep);
    void release();
    // Removes the records' table, so that every reading and writing of the store fails.
    bool dropTable();
    // A number that grows by one for each record a statement inserts or rewrites, whoever runs it:
    // the difference between two readings says how many records were written in between.
    qint64 writtenRecords();

private:
    struct Server;
    struct Keeper;
    QTemporaryDir m_dir;
    TestFile m_db;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<Keeper> m_keeper;
};

// Ends a case that is about the single-user file itself when the run is against the server.
#define SKIP_ON_SERVER(reason)                                                                                         \
    do {                                                                                                               \
        if (TestDatabase::onServer())                                                                                  \
            QSKIP(reason);                                                                                             \
    } while (false)
