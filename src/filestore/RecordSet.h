#pragma once

#include "FairLock.h"
#include "StoreFault.h"
#include "TextCodec.h"
#include <QByteArrayView>
#include <QHash>

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The cursor of one query. While it is open it holds the connection's lock, so the whole row loop
// runs as one operation on the connection.
class RecordSet {
public:
    using CancelCheck = std::function<bool()>;

    RecordSet() = default;
    // A query that could not run, for fault: not open, and failed.
    explicit RecordSet(StoreFault fault)
        : m_failed(true)
        , m_fault(fault)
    {
    }
    // file: how text reads the stored values (TextCodec::fromStored).
    RecordSet(sqlite3 *db, sqlite3_stmt *stmt, FairLock *lock, CancelCheck cancelled = {},
        TextCodec::StoredFile file = TextCodec::StoredFile::MayHoldGbk);
    RecordSet(RecordSet &&other) noexcept;
    RecordSet &operator=(RecordSet &&other) noexcept;
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;
    ~RecordSet();

    bool isOpen() const { return m_stmt != nullptr; }
    // Advances to the next row; the first call reaches the first row.
    void step();
    bool atEnd() const { return !m_hasRow; }
    // True when the query stopped because its cancel check asked it to.
    bool wasInterrupted() const { return m_interrupted; }
    // True when reading stopped on an error (a damaged page, another program's lock held past the
    // busy timeout) rather than at the last row, or the query could not run at all: the rows read
    // are not the whole result.
    bool failed() const { return m_failed; }
    // When it failed: why (another program's lock, a damaged file, a value the statement refused).
    StoreFault fault() const { return m_fault; }
    // Number of rows of the result; taken before the first step, it leaves the cursor there.
    int rowCount();

    int columnCount() const;
    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;
    // The column's raw bytes, valid until the next step; a null data pointer for NULL.
    QByteArrayView rawBytes(int column) const;
    // rawBytes of count columns from first on at once, for loops that read every cell of many rows.
    void rawBytes(int first, int count, QByteArrayView *out) const;

    void close();

private:
    void fail(int rc);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::unique_ptr<CancelCheck> m_cancelled; // on the heap: SQLite keeps its address
    FairLock *m_lock = nullptr;
    bool m_hasRow = false;
    bool m_stepped = false;
    bool m_interrupted = false;
    bool m_failed = false;
    StoreFault m_fault = StoreFault::None;
    TextCodec::StoredFile m_file = TextCodec::StoredFile::MayHoldGbk;
};
