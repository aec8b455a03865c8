/*
 * Walks the rows of one prepared statement and owns that statement, its cancel check and the held
 * lock until close. step sorts each result code into a row, the end, an interruption or a failure,
 * and the column readers answer from the current row, with an empty value when there is none. A
 * move leaves the source without statement or lock, so both are released once.
 */
#include "RecordSet.h"

#include "SqliteFault.h"
#include "TextCodec.h"

#include <sqlite3.h>

namespace {
// A non-zero answer makes SQLite abandon the running statement with SQLITE_INTERRUPT, which step
// records as a cancellation.
int askCancel(void *check)
{
    return (*static_cast<RecordSet::CancelCheck *>(check))() ? 1 : 0;
}
}

// The lock must already be held by the caller: it is not taken here, but close unlocks it. A null
// lock is allowed.
RecordSet::RecordSet(sqlite3 *db, sqlite3_stmt *stmt, FairLock *lock, CancelCheck cancelled, TextCodec::StoredFile file)
    : m_db(db)
    , m_stmt(stmt)
    , m_lock(lock)
    , m_file(file)
{
    if (cancelled) {
        m_cancelled = std::make_unique<CancelCheck>(std::move(cancelled));
        sqlite3_progress_handler(m_db, 1000, &askCancel, m_cancelled.get());
    }
}

// The check stays at its heap address as the pointer moves, so the progress handler registered
// with SQLite remains valid.
RecordSet::RecordSet(RecordSet &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_cancelled(std::move(other.m_cancelled))
    , m_lock(other.m_lock)
    , m_hasRow(other.m_hasRow)
    , m_stepped(other.m_stepped)
    , m_interrupted(other.m_interrupted)
    , m_failed(other.m_failed)
    , m_fault(other.m_fault)
    , m_file(other.m_file)
{
    other.m_stmt = nullptr;
    other.m_lock = nullptr;
    other.m_hasRow = false;
}

RecordSet &RecordSet::operator=(RecordSet &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_cancelled = std::move(other.m_cancelled);
        m_interrupted = other.m_interrupted;
        m_failed = other.m_failed;
        m_fault = other.m_fault;
        m_lock = other.m_lock;
        m_hasRow = other.m_hasRow;
        m_stepped = other.m_stepped;
        m_file = other.m_file;
        other.m_stmt = nullptr;
        other.m_lock = nullptr;
        other.m_hasRow = false;
    }
    return *this;
}

RecordSet::~RecordSet()
{
    close();
}

void RecordSet::fail(int rc)
{
    m_failed = true;
    m_fault = storeFaultOf(rc);
}

// A cancelled query sets m_interrupted but not m_failed. Both leave no row, just as the end does,
// so a loop that stops at atEnd has to ask wasInterrupted and failed afterwards.
void RecordSet::step()
{
    if (!m_stmt) {
        m_hasRow = false;
        return;
    }
    m_stepped = true;
    const int rc = sqlite3_step(m_stmt);
    m_hasRow = rc == SQLITE_ROW;
    if (rc == SQLITE_INTERRUPT)
        m_interrupted = true;
    else if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
}

// Runs the whole query to count it, then rewinds, so the next step reads the first row again. On
// an error it returns the rows counted so far and marks the set failed.
int RecordSet::rowCount()
{
    if (!m_stmt)
        return 0;
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW)
        ++count;
    if (rc != SQLITE_DONE)
        fail(rc);
    sqlite3_reset(m_stmt);
    m_hasRow = false;
    m_stepped = false;
    return count;
}

int RecordSet::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString RecordSet::text(int column) const
{
    if (!m_hasRow || column < 0)
        return QString();
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    // The size is asked for after the text, because sqlite3_column_text may convert the value and
    // so change its length.
    return TextCodec::fromStored(data, sqlite3_column_bytes(m_stmt, column), m_file);
}

bool RecordSet::isNull(int column) const
{
    return !m_hasRow || column < 0 || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QByteArrayView RecordSet::rawBytes(int column) const
{
    if (!m_hasRow || column < 0)
        return QByteArrayView();
    // One lookup of the column for both its text and its size: a long reload asks for every cell.
    // The connection has no mutex of its own, so the column's value may be read directly.
    sqlite3_value *value = sqlite3_column_value(m_stmt, column);
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!data)
        return QByteArrayView();
    return QByteArrayView(data, sqlite3_value_bytes(value));
}

// out needs room for count views: with first 1 and count 9, column 1 goes to out[0] and column 9
// to out[8].
void RecordSet::rawBytes(int first, int count, QByteArrayView *out) const
{
    for (int i = 0; i < count; ++i) {
        out[i] = QByteArrayView();
        if (!m_hasRow || first < 0)
            continue;
        sqlite3_value *value = sqlite3_column_value(m_stmt, first + i);
        if (const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value)))
            out[i] = QByteArrayView(data, sqlite3_value_bytes(value));
    }
}

qint64 RecordSet::integer(int column) const
{
    if (!m_hasRow || column < 0)
        return 0;
    return sqlite3_column_int64(m_stmt, column);
}

// The handler is removed before the check it points to is destroyed, and the statement is
// finalized while the lock still guards the connection. A second call does nothing, and the
// failure and interruption flags stay readable.
void RecordSet::close()
{
    if (m_stmt) {
        if (m_cancelled)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_cancelled.reset();
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_hasRow = false;
        if (m_lock)
            m_lock->unlock();
        m_lock = nullptr;
    }
}
