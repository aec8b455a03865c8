#pragma once

#include "RecordSet.h"
#include "RecordStore.h"
#include "StoreFault.h"

#include "FairLock.h"
#include "TextCodec.h"
#include <QByteArray>
#include <QHash>

#include <QMutex>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class WriteBatch;

// The one connection to the record store. Every statement and every whole query loop holds the
// connection's lock, so the user-interface thread and the workers never interleave on it.
//
// Its members live in a file for each concern: Database.cpp (the connection, its SQL functions,
// running statements), DatabaseReading.cpp (views, counts), DatabaseWriting.cpp (insert, update,
// remove, find), DatabaseImport.cpp (every pair, the import's batch, the watchers),
// DatabaseLookupLists.cpp and DatabaseBackup.cpp.
class Database : public RecordStore {
public:
    Database();
    ~Database() override;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Writes the empty database: page size 1024, UTF-8, no auto-vacuum, the one table, no rows.
    static bool createEmpty(const QString &path);
    // The statements that make a new, empty file that database (the pragmas, then the table).
    static QByteArray emptyDatabaseScript();

    // Creates the data folder and the empty database when the file is missing or holds no byte at
    // all, then opens the file for reading and writing. A file that is not a readable SQLite
    // database counts as not opened.
    bool openInRunDirectory(const QString &runDirectory) override;

    bool isOpen() const override;
    // Opens the file for reading and writing. Refused, and the file left untouched: a file that is
    // no database, one cut off inside a page, one that can only be read, one in a folder where the
    // journal cannot be written, and one that another program keeps locked for longer than the
    // busy timeout.
    bool open(const QString &path);

    // From now on every statement that would change the file fails without being run, the reads go
    // on: for a file found damaged, whose pages a write could only make worse.
    void refuseWrites() { m_writesRefused = true; }

    // How long a statement waits for another program's lock before it fails: five seconds unless
    // set otherwise.
    void setBusyTimeout(int milliseconds);

    // Runs one statement with its values bound in order. A text value holding a single quote makes
    // the statement count as failed without being run. On failure, fault (when given) says whether
    // the store could not take the write.
    bool execute(const QString &sql, const QVariantList &values = {}, StoreFault *fault = nullptr);

    // Prepares a query; the record set holds the connection until it is closed or destroyed. While
    // it runs, cancelled is asked now and then; once it answers true the query stops, also in the
    // middle of sorting, and the record set reports that it was interrupted.
    RecordSet query(const QString &sql, const QVariantList &values = {}, RecordSet::CancelCheck cancelled = {});

    // Copies the database file to path while the connection stays open: under the connection's lock
    // and a read transaction, so no writer of this or another process is halfway through. The copy
    // goes to a temporary file beside path that replaces path only once it is complete. When the
    // file has been deleted under the open connection, the copy is made from what the connection
    // still reads, so the records can be saved.
    StoreResult<> copyTo(const QString &path) override;
    bool clearCopyTarget(const QString &path) override;

    // Whether path names the open database file itself, by whatever name or link.
    bool isDatabaseFile(const QString &path) const override;

    // The record operations: the writes (DatabaseWriting.cpp), the import (DatabaseImport.cpp and
    // WriteBatch), the readings (DatabaseReading.cpp).
    StoreResult<> insert(const Record &record) override;
    StoreResult<> update(const Record &record) override;
    StoreResult<> remove(qint64 id) override;
    void removeEach(const RecordIds &ids, const RemovalOutcome &outcome) override;
    StoreResult<RecordIds> findPair(const QString &applicant, const QString &telephone) override;
    StoreResult<RecordIds> findId(qint64 id) override;
    StoreResult<> readPairs(
        const std::function<void(qint64 id, const QString &applicant, const QString &telephone)> &sink) override;
    std::unique_ptr<ImportSession> beginImport() override;
    // A reading of every record with a hook learns how the file's values read (noteWholeTable),
    // and hands the rows once more when that changes how they read.
    ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook = nullptr) override;
    StoreResult<std::array<int, 12>> countMonthly(int year, MonthlyMeasure measure) override;
    StoreResult<FlagCount> countRange(const QDate &first, const QDate &last, RecordFields::Field flag) override;
    StoreResult<QList<GroupCount>> countGroups(const GroupCountQuery &query) override;
    // What is known of the file's values: whether valid UTF-8 is read by plausibility or as UTF-8
    // alone (TextCodec::StoredFile). Every reader of the connection reads by it, the SQL functions
    // gbk and gbkcontains included. Nothing is known until a reading of the whole table reports what
    // it met; a scan of its own at open would cost as much as a reload of a million records.
    TextCodec::StoredFile storedFile() const;

    // The lookup lists are the GBK text files beside the database file (LookupListFile).
    StoreResult<QString> lookupListText(const QString &name) override;
    StoreResult<> saveLookupList(const QString &name, const QString &text) override;

    // A single-user file has no team.
    TeamExtras *team() override { return nullptr; }

    // A watcher collects the ids of the rows that statements insert or update from now on; the
    // import keeps its key table current with them when the user edits records meanwhile.
    int watchChanges() override;
    void unwatchChanges(int watcher) override;

private:
    friend class WriteBatch;
    // Runs one statement on the locked connection; the number of rows it changed, or -1 on failure.
    int runLocked(const QByteArray &sql, const QVariantList &values);
    std::optional<qint64> integerLocked(const QByteArray &sql, const QVariantList &values);
    sqlite3_stmt *cachedStatement(const QByteArray &sql);
    static void changeHook(void *self, int operation, const char *, const char *, long long rowid);
    // The copy of copyTo; fault says why it failed when the store knows.
    bool writeCopy(const QString &path, StoreFault *fault);
    // A reading of every record, made under the rule read, met the values in count: a file without
    // a value that is not UTF-8 is read as UTF-8 alone from now on; one with such a value is read by
    // plausibility for the rest of the session, even after that value is changed or deleted. True
    // when the rows just read are to be read again, because the rule has changed in a way that
    // changes them.
    bool noteWholeTable(TextCodec::StoredFile read, const TextCodec::StoredCount &count);
    // Reads the view once, its texts under the rule file.
    ViewReading readViewOnce(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row);
    // The list's file in the folder of the database file.
    QString lookupListPath(const QString &name);

    sqlite3 *m_db = nullptr;
    QString m_folder; // of the database file, as it was opened: the lookup lists' files are there
    StoreFault m_lastFault = StoreFault::None; // of the last statement run, read under the lock
    int m_busyTimeout = 5000;
    FairLock m_mutex;
    enum FileState { Unknown, HoldsGbk, Utf8Only };
    std::atomic<int> m_fileState { Unknown };
    std::atomic<bool> m_writesRefused { false };
    QHash<QByteArray, sqlite3_stmt *> m_statements; // prepared once, reused by every execute
    int m_lastWatcher = 0;
    // What a watcher has not taken yet: the rows this connection inserted or changed, and what it
    // needs to find those that another program added meanwhile.
    struct Watcher {
        std::vector<qint64> rows;
        qint64 dataVersion = 0; // SQLite's count of other connections' commits, at the last look
        qint64 maxRowid = 0; // the highest rowid at the last look
    };
    QHash<int, Watcher> m_watchers;
};
