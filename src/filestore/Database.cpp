#include "Database.h"
#include "FileReplace.h"
#include "LookupListFile.h"

#include "DateText.h"
#include "ReadAheadVfs.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sqlite3.h>

namespace {

// SQLite's memory statistics take a process-wide mutex at every allocation; nothing reads them.
const bool memoryStatisticsOff = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();

const char *const createTableSql
    = "CREATE TABLE main_qzpt_com (id INTEGER PRIMARY KEY UNIQUE, addtime DATETIME, zt VARCHAR (50), yys VARCHAR "
      "(30), yps VARCHAR (30), tel VARCHAR (20), msr VARCHAR (30), yndg VARCHAR (4), bs TEXT, yngs VARCHAR (4))";

QByteArray nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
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

bool hasSurrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

bool bindValues(sqlite3_stmt *stmt, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const auto *bytes = static_cast<const QByteArray *>(v.constData());
            rc = sqlite3_bind_text(stmt, i + 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QString && !hasSurrogates(*static_cast<const QString *>(v.constData()))) {
            // Encoded into a buffer on the stack: an import binds a dozen texts a line, and the
            // common text needs no allocation. Texts with surrogates take toUtf8 below, which writes
            // a lone one as '?' as it always has. Nothing here is kept per thread: on Windows a
            // thread's objects with destructors are destroyed as the thread ends, under the loader's
            // lock, and a worker ending just before the program does left the program hanging at its
            // exit.
            const auto *text = static_cast<const QString *>(v.constData());
            // Stateless: a lone surrogate at the end of one text must not reach into the next.
            QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            QVarLengthArray<char, 1024> utf8;
            utf8.resize(encoder.requiredSpace(text->size()) + 1);
            const char *end = encoder.appendToBuffer(utf8.data(), *text);
            rc = sqlite3_bind_text(stmt, i + 1, utf8.data(), int(end - utf8.data()), SQLITE_TRANSIENT);
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

bool isBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

}

StoreFault storeFaultOf(int rc)
{
    switch (rc & 0xff) {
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
    return StoreFault::None;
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

// Copies through SQLite's online backup: it reads what the connection reads, the pages of a WAL
// file and those of a file deleted under the open connection included. The copy is written under
// a name of its own beside path and takes path's place in one step once it is complete.
bool backupInto(sqlite3 *source, const QString &path)
{
    const QString partPath = FileReplace::createPart(path);
    if (partPath.isEmpty())
        return false;
    sqlite3 *dest = nullptr;
    bool ok = false;
    // SQLite brings the copy to the disk as it commits it.
    if (sqlite3_open_v2(nativePath(partPath).constData(), &dest, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    ok = sqlite3_close(dest) == SQLITE_OK && ok;
    ok = ok && FileReplace::replace(partPath, path);
    if (!ok)
        QFile::remove(partPath);
    return ok;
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

QString Database::dataFolder(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QStringLiteral("date"));
}

QString Database::databaseFile(const QString &runDirectory)
{
    return QDir(dataFolder(runDirectory)).filePath(QStringLiteral("hrdate.qzpt"));
}

QByteArray Database::emptyDatabaseScript()
{
    return QByteArray("PRAGMA page_size=1024; PRAGMA auto_vacuum=0; PRAGMA encoding='UTF-8'; ") + createTableSql + ";";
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
    const QString path = databaseFile(runDirectory);
    // A file of no bytes holds no database: SQLite would open it as one without the table, and
    // every list, save and import would fail. Nothing is lost by writing the empty database there.
    const QFileInfo file(path);
    if (!file.exists()) {
        QDir().mkpath(dataFolder(runDirectory));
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

bool Database::valuesAreAcceptable(const QVariantList &values)
{
    for (const QVariant &v : values) {
        if (v.typeId() == QMetaType::QString
            && static_cast<const QString *>(v.constData())->contains(QLatin1Char('\'')))
            return false;
        if (v.typeId() == QMetaType::QByteArray && static_cast<const QByteArray *>(v.constData())->contains('\''))
            return false;
    }
    return true;
}

bool Database::execute(const QString &sql, const QVariantList &values, StoreFault *fault)
{
    if (fault)
        *fault = StoreFault::None;
    if (!m_db)
        return false;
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
    if (!m_db || !valuesAreAcceptable(values))
        return -1;
    sqlite3_stmt *stmt = cachedStatement(sql);
    if (!stmt) {
        // Preparing reads the schema: a file that cannot be read fails here.
        m_lastFault = storeFaultOf(sqlite3_errcode(m_db));
        return -1;
    }
    bool ok = bindValues(stmt, values);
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
    if (!m_db || !valuesAreAcceptable(values))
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

void Database::changeHook(void *self, int operation, const char *, const char *, long long rowid)
{
    if (operation != SQLITE_INSERT && operation != SQLITE_UPDATE)
        return;
    for (Watcher &watcher : static_cast<Database *>(self)->m_watchers)
        watcher.rows.push_back(rowid);
}

int Database::watchChanges()
{
    QMutexLocker<FairLock> locker(&m_mutex);
    if (!m_db)
        return 0;
    const int watcher = ++m_lastWatcher;
    Watcher looked;
    looked.dataVersion = integerLocked("pragma data_version", {}).value_or(0);
    looked.maxRowid = integerLocked("select coalesce(max(rowid), 0) from main_qzpt_com", {}).value_or(0);
    m_watchers.insert(watcher, looked);
    sqlite3_update_hook(m_db, &Database::changeHook, this);
    return watcher;
}

void Database::unwatchChanges(int watcher)
{
    QMutexLocker<FairLock> locker(&m_mutex);
    m_watchers.remove(watcher);
    if (m_db && m_watchers.isEmpty())
        sqlite3_update_hook(m_db, nullptr, nullptr);
}

bool Database::isDatabaseFile(const QString &path) const
{
    if (!m_db)
        return false;
    const char *open = sqlite3_db_filename(m_db, "main");
    if (!open || !*open)
        return false;
    std::error_code error;
    return std::filesystem::equivalent(
        std::filesystem::u8path(open), std::filesystem::u8path(path.toStdString()), error);
}

QString Database::lookupListPath(const QString &name)
{
    QMutexLocker<FairLock> locker(&m_mutex);
    return LookupListFile::path(m_folder, name);
}

StoreResult<QString> Database::lookupListText(const QString &name)
{
    return LookupListFile::readText(lookupListPath(name));
}

StoreResult<> Database::saveLookupList(const QString &name, const QString &text)
{
    const QString path = lookupListPath(name);
    const QByteArray bytes = TextCodec::toGbk(text);
    // A read-only list stays as it is, although the folder would let a new file take its place.
    const QFileInfo existing(path);
    QSaveFile file(path);
    if ((existing.exists() && !existing.isWritable()) || !file.open(QIODevice::WriteOnly)
        || file.write(bytes) != bytes.size() || !file.commit())
        return StoreResult<>::failed(StoreFault::Io, path);
    return Done();
}

StoreResult<> Database::copyTo(const QString &path)
{
    StoreFault fault = StoreFault::None;
    if (!writeCopy(path, &fault))
        return StoreResult<>::failed(fault);
    return Done();
}

bool Database::writeCopy(const QString &path, StoreFault *fault)
{
    // What fails here is the file written or read; the user is told of the file.
    if (fault)
        *fault = StoreFault::None;
    // Writing the copy over the open file itself would replace the database under the connection.
    if (!m_db || isDatabaseFile(path))
        return false;
    QMutexLocker<FairLock> locker(&m_mutex);
    // A read transaction keeps every other writer out of the file until the copy is complete.
    if (sqlite3_exec(m_db, "begin; select count(*) from sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        return false;
    }
    const QString source = QString::fromUtf8(sqlite3_db_filename(m_db, "main"));
    bool ok = false;
    sqlite3_stmt *mode = nullptr;
    QByteArray journalMode;
    if (sqlite3_prepare_v2(m_db, "pragma journal_mode", -1, &mode, nullptr) == SQLITE_OK
        && sqlite3_step(mode) == SQLITE_ROW)
        journalMode = reinterpret_cast<const char *>(sqlite3_column_text(mode, 0));
    sqlite3_finalize(mode);

    if (journalMode.compare("wal", Qt::CaseInsensitive) == 0 || !QFileInfo(source).isFile()) {
        ok = backupInto(m_db, path);
    } else {
        // Outside WAL mode every committed page is in the file itself: its bytes are the database.
        QFile file(source);
        QSaveFile target(path);
        if (file.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly)) {
            ok = true;
            while (ok && !file.atEnd()) {
                const QByteArray chunk = file.read(1 << 20);
                ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
            }
            // The copy is on the disk and takes the name in one step; then the folder is.
            ok = ok && target.commit() && FileReplace::syncFolder(path);
        }
    }
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    return ok;
}

WriteBatch::WriteBatch(Database &db)
    : m_db(db)
    , m_locker(&db.m_mutex)
{
    if (!db.m_db)
        return;
    const int rc = sqlite3_exec(db.m_db, "begin immediate", nullptr, nullptr, nullptr);
    m_open = rc == SQLITE_OK;
    m_locked = isBusy(rc);
    if (rc != SQLITE_OK)
        noteFault(storeFaultOf(rc) == StoreFault::None ? StoreFault::Io : storeFaultOf(rc));
}

void WriteBatch::noteFault(StoreFault fault)
{
    if (m_fault == StoreFault::None)
        m_fault = fault;
}

WriteBatch::~WriteBatch()
{
    if (m_open && !sqlite3_get_autocommit(m_db.m_db))
        sqlite3_exec(m_db.m_db, "rollback", nullptr, nullptr, nullptr);
}

int WriteBatch::execute(const QByteArray &sql, const QVariantList &values)
{
    if (!m_open)
        return -1;
    const int n = m_db.runLocked(sql, values);
    if (n < 0)
        noteFault(m_db.m_lastFault);
    return n;
}

std::optional<qint64> WriteBatch::integer(const QByteArray &sql, const QVariantList &values)
{
    if (!m_open)
        return std::nullopt;
    return m_db.integerLocked(sql, values);
}

RecordSet WriteBatch::query(const QByteArray &sql, const QVariantList &values)
{
    if (!m_open || !Database::valuesAreAcceptable(values))
        return RecordSet();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db.m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt
        || !bindValues(stmt, values)) {
        sqlite3_finalize(stmt);
        return RecordSet();
    }
    return RecordSet(m_db.m_db, stmt, nullptr, {}, m_db.storedFile());
}

std::vector<qint64> WriteBatch::takeChangedRows(int watcher)
{
    auto it = m_db.m_watchers.find(watcher);
    if (it == m_db.m_watchers.end())
        return {};
    Database::Watcher &looked = *it;
    std::vector<qint64> rows = std::exchange(looked.rows, {});
    if (!m_open)
        return rows;
    // Another copy of the program on the same file (a colleague's import of the same file, say)
    // writes past this connection's hook: the records it added since the last look are the rows
    // above the highest one seen then. The batch holds the write lock, so none are on their way.
    const std::optional<qint64> version = integer("pragma data_version", {});
    if (version && *version != looked.dataVersion) {
        RecordSet added = query("select rowid from main_qzpt_com where rowid > ?", { looked.maxRowid });
        for (added.step(); !added.atEnd(); added.step())
            rows.push_back(added.integer(0));
        looked.dataVersion = *version;
    }
    looked.maxRowid = integer("select coalesce(max(rowid), 0) from main_qzpt_com", {}).value_or(looked.maxRowid);
    return rows;
}

qint64 WriteBatch::lastInsertId() const
{
    return m_db.m_db ? sqlite3_last_insert_rowid(m_db.m_db) : 0;
}

bool WriteBatch::transactionLost() const
{
    return !m_open || sqlite3_get_autocommit(m_db.m_db);
}

bool WriteBatch::commit()
{
    if (transactionLost())
        return false;
    const int rc = sqlite3_exec(m_db.m_db, "commit", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    // A reader of another program kept the file past the busy timeout, or the disk took no more:
    // the batch is undone.
    m_locked = isBusy(rc);
    noteFault(storeFaultOf(rc) == StoreFault::None ? StoreFault::Io : storeFaultOf(rc));
    sqlite3_exec(m_db.m_db, "rollback", nullptr, nullptr, nullptr);
    return false;
}

RecordSet Database::query(const QString &sql, const QVariantList &values, RecordSet::CancelCheck cancelled)
{
    if (!m_db || !valuesAreAcceptable(values))
        return RecordSet();
    m_mutex.lock();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK || !stmt
        || !bindValues(stmt, values)) {
        sqlite3_finalize(stmt);
        m_mutex.unlock();
        return RecordSet();
    }
    return RecordSet(m_db, stmt, &m_mutex, std::move(cancelled), storedFile());
}
