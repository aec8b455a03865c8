#pragma once

#include "PgConnection.h"
#include "RecordStore.h"

#include <QMutex>
#include <QString>

#include <atomic>

#include <memory>

// The records of a log kept on a PostgreSQL server, shared by a team. It behaves as the single-user
// file does, with the same views, orders, counts and outcomes, and adds what sharing needs: a save
// over a record that a colleague changed or deleted since it was read is refused, and a lost
// connection is told as such and tried again by the next operation.
//
// Three connections, each used by one thread at a time under its own lock: one reads views and
// counts on the workers (a newer reload cancels the running one), one serves the writes of the
// user-interface thread, one the import's batches. So a save never waits for a long reading.
//
// Its members live in a file for each concern: PgRecords.cpp (opening, the team's extras),
// PgRecordsSessions.cpp (the sessions and their retries), PgRecordsReading.cpp (views, counts),
// PgRecordsWriting.cpp (insert, update, remove, find), PgRecordsImport.cpp (the import's pairs and
// its batch, PgBatch), PgRecordsWatching.cpp, PgRecordsLookupLists.cpp and PgRecordsBackup.cpp; the
// statements' text is made in PgStatements.
class PgRecords : public RecordStore, public TeamExtras {
public:
    explicit PgRecords(const QString &conninfo);
    ~PgRecords() override;

    // Connects and creates the log's tables when they are missing and the login may create them.
    // The run directory plays no part.
    bool openInRunDirectory(const QString &runDirectory) override;
    bool isOpen() const override;
    // Why the last connection failed, in libpq's words.
    QString errorMessage() const;
    // Why the last opening failed, by the server's and libpq's codes: the connection, or the log's
    // schema (then in the program's words).
    const PgConnectFailure &connectFailure() const { return m_connectFailure; }
    // The login, the database and its host, as the window title names them
    // ("alice · hr@db.example.com").
    QString where() const;
    // The server processes of our sessions: notifications they sent are our own. Never waits for a
    // session that is in use.
    std::vector<int> sessionPids() const override;
    const QString &conninfo() const override { return m_conninfo; }

    ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook = nullptr) override;
    StoreResult<std::array<int, 12>> countMonthly(int year, MonthlyMeasure measure) override;
    StoreResult<FlagCount> countRange(const QDate &first, const QDate &last, RecordFields::Field flag) override;
    StoreResult<QList<GroupCount>> countGroups(const GroupCountQuery &query) override;
    StoreResult<> copyTo(const QString &path) override;
    bool clearCopyTarget(const QString &path) override;
    // A log on a server is no file of this machine.
    bool isDatabaseFile(const QString &) const override { return false; }

    StoreResult<> insert(const Record &record) override;
    // Refused with StoreFault::Conflict when the record's version is no longer the stored one, and
    // with StoreFault::Gone when the record no longer exists.
    StoreResult<> update(const Record &record) override;
    StoreResult<> remove(qint64 id) override;
    void removeEach(const RecordIds &ids, const RemovalOutcome &outcome) override;
    StoreResult<RecordIds> findPair(const QString &applicant, const QString &telephone) override;
    StoreResult<RecordIds> findId(qint64 id) override;
    StoreResult<> readPairs(
        const std::function<void(qint64 id, const QString &applicant, const QString &telephone)> &sink) override;
    std::unique_ptr<ImportSession> beginImport() override;
    // The lists are kept in the log's table lookup_list, a row for each line.
    StoreResult<QString> lookupListText(const QString &name) override;
    StoreResult<> saveLookupList(const QString &name, const QString &text) override;
    TeamExtras *team() override { return this; }
    AccessRights rights() const override;
    StoreResult<RecordStamp> stamp(qint64 id) override;
    StoreResult<std::vector<HistoryEntry>> history(qint64 id) override;
    int watchChanges() override;
    void unwatchChanges(int watcher) override;

    // One of the three connections with its lock.
    struct Session {
        QMutex mutex;
        PgConnection connection;
        bool used = false; // opened at least once: a broken one is reconnected
        // The server process of the connection, kept apart from the lock: the live list asks for it
        // while a reading holds the session.
        std::atomic<int> pid { 0 };
    };

private:
    friend class PgBatch;
    // Takes the session's lock and makes sure its connection stands, reconnecting a lost one. False
    // when it cannot be had; fault then says why.
    bool ready(Session &session, StoreFault *fault);
    // How long the session's statements may wait for a lock, run, and keep the server silent.
    void limitWaits(Session &session);
    static StoreFault faultOf(const PgResult &result);
    // Runs a reading on the session, whose lock the caller holds. A connection found lost by it
    // is made again and the reading run once more, as long as it has handed over nothing: a
    // reading changes nothing, so nothing can be done twice, and a server that came back after a
    // restart is not worth a message. fault says why it failed.
    PgResult read(Session &session, const std::function<PgResult(PgConnection &connection)> &run, StoreFault *fault,
        const std::function<bool()> &handedOver = {});
    // The session a count runs on, its lock taken: the reading's when free, else the writing's.
    Session &countingSession();
    // The copy of copyTo; fault says why it failed when the store knows.
    bool writeCopy(const QString &path, StoreFault *fault);
    // Runs one write on the writing session: the records it changed.
    StoreResult<int> write(const QByteArray &sql, const QVariantList &values);

    QString m_conninfo;
    QString m_errorMessage;
    PgConnectFailure m_connectFailure;
    bool m_open = false;
    AccessRights m_rights;
    Session m_reader;
    Session m_writer;
    Session m_batch;
    QMutex m_watchMutex;
    int m_lastWatcher = 0;
    std::map<int, qint64> m_watchers; // the watchers
    // A watcher's last look: the server's snapshot of it, and when it was taken inside an import's
    // batch, that transaction and the highest change number it had given then (its changes up to
    // that number were seen, as a snapshot does not see its own transaction).
    struct WatchLook {
        QByteArray snapshot;
        QByteArray ownTransaction;
        QByteArray ownChanges;
    };
    std::map<int, WatchLook> m_watchSnapshots; // watcher → its last look
};
