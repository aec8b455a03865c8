// The connection to the single-user file: opening it, the SQL functions it adds, and running
// statements under its lock. The record operations are in files of their own (DatabaseReading.cpp,
// DatabaseWriting.cpp, DatabaseImport.cpp, WriteBatch.cpp, DatabaseLookupLists.cpp,
// DatabaseBackup.cpp).
#include "Database.h"
#include "FileStatements.h"

#include "DateText.h"
#include "ReadAheadVfs.h"
#include "RunDirectory.h"
#include "SingleQuote.h"
#include "SqliteFault.h"
#include "TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstring>
#include <utility>

#include <sqlite3.h>

using FileStatements::bindValues;
using FileStatements::nativePath;

namespace {

// SQLite's memory statistics take a process-wide mutex at every allocation; nothing reads them.
const bool memoryStatisticsOff = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();

// "CREATE TABLE main_qzpt_com (id INTEGER PRIMARY KEY UNIQUE, addtime DATETIME, zt VARCHAR (50), …,
// yngs VARCHAR (4))": the table other programs read, each field's column with its declared type.
QByteArray createTableSql()
{
    QByteArray sql = "CREATE TABLE main_qzpt_com (id INTEGER PRIMARY KEY UNIQUE";
    for (int f = 0; f < RecordFields::Count; ++f)
        sql += QByteArray(", ") + RecordFields::column(RecordFields::Field(f)) + ' '
            + RecordFields::fileType(RecordFields::Field(f));
    return sql + ')';
}

TextCodec::StoredFile storedFileOf(sqlite3_context *context)
{
    return static_cast<const Database *>(sqlite3_user_data(context))->storedFile();
}

// gbk(text): the sort key of a text, computed once per row when an order clause uses it.
void gbkKeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    QByteArray key;
    TextCodec::appendSortKey(text, size, key, storedFileOf(context));
    sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// gbkcontains(text, pattern): whether a value stored as GBK bytes holds the pattern's GBK bytes,
// starting at one of its characters. Values stored as UTF-8 are left to LIKE.
void gbkContainsFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int patternSize = sqlite3_value_bytes(argv[1]);
    if (!text || !pattern || !TextCodec::isStoredGbk(text, size, storedFileOf(context))) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i + patternSize <= size;) {
        if (std::memcmp(text + i, pattern, size_t(patternSize)) == 0) {
            sqlite3_result_int(context, 1);
            return;
        }
        if (p[i] < 0x80)
            i += 1;
        else if (i + 1 < size && p[i + 1] >= 0x30 && p[i + 1] <= 0x39)
            i += 4;
        else
            i += 2;
    }
    sqlite3_result_int(context, 0);
}

// storeddate(text): the stored date as year * 10000 + month * 100 + day, read as the list reads it
// (2015-03-07, 2015/3/7, 2015年3月7日 …); NULL when it does not read as a date.
void storedDateFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int packed = text ? DateText::parsePacked(text, sqlite3_value_bytes(argv[0])) : 0;
    if (packed == 0)
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, packed);
}
}

StoreFault storeFaultOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return StoreFault::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFault::Busy;
    case SQLITE_FULL:
        return StoreFault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: // the journal cannot be made beside the file
        return StoreFault::ReadOnly;
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
        return StoreFault::Io;
    }
    return StoreFault::Rejected;
}

namespace {

qint64 pragmaNumber(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Reading the schema is what tells a database from any other file; it also rolls back what a
// program that crashed halfway through a write left in the journal. A database file is whole
// pages: a file cut off inside its last page would read the missing bytes as zeros, and the
// records on that page with them.
bool readsAsDatabase(sqlite3 *db, const QString &path)
{
    sqlite3_stmt *probe = nullptr;
    const bool readable = sqlite3_prepare_v2(db, "select count(*) from sqlite_master", -1, &probe, nullptr) == SQLITE_OK
        && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (!readable)
        return false;
    const qint64 pageSize = pragmaNumber(db, "pragma page_size");
    return pageSize > 0 && QFileInfo(path).size() % pageSize == 0;
}

// SQLite falls back to reading only when the file cannot be written, and every change then fails;
// so does every change when the folder takes no journal file beside the database.
bool takesChanges(sqlite3 *db, const QString &path)
{
    if (sqlite3_db_readonly(db, "main") != 0)
        return false;
    QTemporaryFile probe(path + QStringLiteral(".XXXXXX"));
    return probe.open();
}
}

Database::Database() = default;

Database::~Database()
{
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close_v2(m_db);
}

QByteArray Database::emptyDatabaseScript()
{
    return QByteArray("PRAGMA page_size=1024; PRAGMA auto_vacuum=0; PRAGMA encoding='UTF-8'; ") + createTableSql() + ";";
}

bool Database::createEmpty(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(nativePath(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    const bool ok = sqlite3_exec(db, emptyDatabaseScript().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

bool Database::openInRunDirectory(const QString &runDirectory)
{
    const QString path = RunDirectory::databaseFile(runDirectory);
    // A file of no bytes holds no database: SQLite would open it as one without the table, and
    // every list, save and import would fail. Nothing is lost by writing the empty database there.
    const QFileInfo file(path);
    if (!file.exists()) {
        QDir().mkpath(RunDirectory::dataFolder(runDirectory));
        createEmpty(path);
    } else if (file.isFile() && file.size() == 0) {
        createEmpty(path);
    }
    if (isOpen())
        return true;
    return open(path);
}

bool Database::isOpen() const
{
    return m_db != nullptr;
}

bool Database::open(const QString &path)
{
    QMutexLocker<FairLock> locker(&m_mutex);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(
            nativePath(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, ReadAheadVfs::name())
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    // The connection's own lock is left out: m_mutex already keeps one operation at a time on it.
    // Another program's lock is waited for, also while the schema is read, but not for ever.
    sqlite3_busy_timeout(db, m_busyTimeout);
    const bool usable = readsAsDatabase(db, path) && takesChanges(db, path)
        && sqlite3_create_function_v2(
               db, "gbk", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this, &gbkKeyFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(db, "gbkcontains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
               &gbkContainsFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(db, "storeddate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
               &storedDateFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK;
    if (!usable) {
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    m_folder = QFileInfo(path).absolutePath();
    m_fileState = Unknown;
    return true;
}

TextCodec::StoredFile Database::storedFile() const
{
    return m_fileState.load(std::memory_order_relaxed) == Utf8Only ? TextCodec::StoredFile::Utf8Only
                                                                   : TextCodec::StoredFile::MayHoldGbk;
}

bool Database::noteWholeTable(TextCodec::StoredFile read, const TextCodec::StoredCount &count)
{
    if (count.notUtf8 > 0) {
        m_fileState = HoldsGbk;
        // Values read as UTF-8 alone may be GBK that reads better as GBK.
        return read == TextCodec::StoredFile::Utf8Only;
    }
    int unknown = Unknown;
    if (!m_fileState.compare_exchange_strong(unknown, Utf8Only))
        return false;
    return read == TextCodec::StoredFile::MayHoldGbk && count.readAsGbk > 0;
}

void Database::setBusyTimeout(int milliseconds)
{
    QMutexLocker<FairLock> locker(&m_mutex);
    m_busyTimeout = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

bool Database::execute(const QString &sql, const QVariantList &values, StoreFault *fault)
{
    if (fault)
        *fault = StoreFault::None;
    if (!m_db) {
        if (fault)
            *fault = StoreFault::Io;
        return false;
    }
    QMutexLocker<FairLock> locker(&m_mutex);
    const bool ok = runLocked(sql.toUtf8(), values) >= 0;
    if (!ok && fault)
        *fault = m_lastFault;
    return ok;
}

sqlite3_stmt *Database::cachedStatement(const QByteArray &sql)
{
    if (sqlite3_stmt *stmt = m_statements.value(sql))
        return stmt;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK
        || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

int Database::runLocked(const QByteArray &sql, const QVariantList &values)
{
    m_lastFault = StoreFault::None;
    if (!m_db) {
        m_lastFault = StoreFault::Io;
        return -1;
    }
    if (SingleQuote::inAny(values)) {
        m_lastFault = StoreFault::Rejected;
        return -1;
    }
    sqlite3_stmt *stmt = cachedStatement(sql);
    if (!stmt) {
        // Preparing reads the schema: a file that cannot be read fails here.
        m_lastFault = storeFaultOf(sqlite3_errcode(m_db));
        return -1;
    }
    if (m_writesRefused && !sqlite3_stmt_readonly(stmt)) {
        m_lastFault = StoreFault::Io;
        return -1;
    }
    bool ok = bindValues(stmt, values);
    if (!ok)
        m_lastFault = StoreFault::Rejected;
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
        ok = rc == SQLITE_DONE;
        if (!ok)
            m_lastFault = storeFaultOf(rc);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok ? sqlite3_changes(m_db) : -1;
}

std::optional<qint64> Database::integerLocked(const QByteArray &sql, const QVariantList &values)
{
    if (!m_db || SingleQuote::inAny(values))
        return std::nullopt;
    sqlite3_stmt *stmt = cachedStatement(sql);
    if (!stmt)
        return std::nullopt;
    std::optional<qint64> result;
    if (bindValues(stmt, values) && sqlite3_step(stmt) == SQLITE_ROW)
        result = sqlite3_column_int64(stmt, 0);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
}

RecordSet Database::query(const QString &sql, const QVariantList &values, RecordSet::CancelCheck cancelled)
{
    if (!m_db)
        return RecordSet(StoreFault::Io);
    if (SingleQuote::inAny(values))
        return RecordSet(StoreFault::Rejected);
    m_mutex.lock();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Preparing reads the schema: another program's lock or a damaged file fails here.
    const int prepared = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (prepared != SQLITE_OK || !stmt || !bindValues(stmt, values)) {
        const StoreFault fault = prepared != SQLITE_OK ? storeFaultOf(prepared) : StoreFault::Rejected;
        sqlite3_finalize(stmt);
        m_mutex.unlock();
        return RecordSet(fault);
    }
    return RecordSet(m_db, stmt, &m_mutex, std::move(cancelled), storedFile());
}
