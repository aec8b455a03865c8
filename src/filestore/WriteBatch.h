#pragma once

#include "FairLock.h"
#include "RecordSet.h"
#include "RecordStore.h"
#include "StoreFault.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

class Database;
struct sqlite3_stmt;

// Holds the connection for a run of statements inside one transaction, so that a long import
// commits in batches instead of once per line. Each statement still succeeds or fails on its own.
// The batch takes the write lock as it begins: when another program holds the database for longer
// than the busy timeout, the batch never opens and says so, instead of every statement in it
// waiting out the timeout on its own.
class WriteBatch : public ImportSession {
public:
    explicit WriteBatch(Database &db);
    ~WriteBatch() override; // rolls back what was not committed
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

    // Rows changed by the statement, or -1 when it failed (a value with a single quote included).
    int execute(const QByteArray &sql, const QVariantList &values);
    // A query run inside the batch; it does not hold the connection beyond the batch.
    RecordSet query(const QByteArray &sql, const QVariantList &values);
    // The first column of the query's first row as an integer; nothing when the query gives no row
    // or fails. The statement is prepared once, like those of execute, for queries run per line.
    std::optional<qint64> integer(const QByteArray &sql, const QVariantList &values);
    qint64 lastInsertId() const;
    // The rows inserted or updated since the watcher's last look.
    std::vector<qint64> takeChangedRows(int watcher) override;
    // True when SQLite ended the transaction itself after a failure (a full disk, for one): the
    // statements run before it in this batch are undone.
    bool transactionLost() const override;
    // True when the batch could not begin, or not commit, because another connection holds the
    // database: nothing of the batch is stored.
    bool isLocked() const override { return m_locked; }
    StoreFault fault() const override { return m_fault; }
    bool commit() override;

    // The record operations of an import. A line that updates is stored at once, statement by
    // statement; one that adds a record is held back and added with others in one statement, when
    // enough are held and at flush().
    void write(const LineWrite &write, std::vector<LineOutcome> &done) override;
    void flush(std::vector<LineOutcome> &done) override { addHeld(done); }
    bool pairOf(qint64 id, QString &applicant, QString &telephone) override;

private:
    // Adds the record; its new id, or -1 when it failed.
    qint64 insert(const Record &record);
    // Whether record id still holds the line's applicant and telephone.
    bool holdsPair(qint64 id, const ImportedLine &line);
    // Whether record id holds the line's values already, so that writing them would change nothing.
    bool holdsLine(qint64 id, const ImportedLine &line);
    // Writes the line's values (all but the applicant and telephone) into record id if it still
    // holds the line's pair; the records changed, or -1 when the write failed. The export writes a
    // remark's CR LF pairs as spaces: a remark equal to the stored one so flattened keeps the stored
    // remark, line breaks and all. An empty field equals a NULL text.
    int updateFromLine(qint64 id, const ImportedLine &line);
    void noteFault(StoreFault fault);
    // Binds the values of the holds or update statement of record id and the line.
    bool bindLine(sqlite3_stmt *stmt, qint64 id, const ImportedLine &line);
    // Adds the records held back: a full group in one statement, with the ids SQLite would give them
    // one by one (the batch holds the write lock, so no other writer takes one meanwhile); a group
    // whose statement refused its values, and the rest, one by one, each with its own outcome.
    void addHeld(std::vector<LineOutcome> &done);

    struct HeldAdd {
        Record record;
        int tag = 0;
    };
    std::vector<HeldAdd> m_held;
    QByteArray m_texts; // the UTF-8 texts of a group of adds, bound from here
    std::vector<std::pair<qsizetype, qsizetype>> m_spans; // where each of them starts, and its length

    Database &m_db;
    QMutexLocker<FairLock> m_locker;
    bool m_open = false;
    bool m_locked = false;
    StoreFault m_fault = StoreFault::None;
};
