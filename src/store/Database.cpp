/*
 * Opens a SQLite file and runs statements on its one connection, which exists only after the file
 * has shown a readable schema and taken the gbk function. Values travel as bound parameters and
 * are checked before anything is prepared. Both ways of running a statement take the same mutex:
 * execute holds it until the statement is finalized, while query returns with it still locked and
 * hands it to the record set together with the statement.
 */
#include "Database.h"

#include "TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// INTEGER PRIMARY KEY makes id the rowid itself, and UNIQUE adds a separate index on it. DATETIME
// gives addtime numeric affinity, so a text such as 20150307 is stored as an integer.
const char *const createTableSql
    = "CREATE TABLE main_qzpt_com (id INTEGER PRIMARY KEY UNIQUE, addtime DATETIME, zt VARCHAR (50), yys VARCHAR "
      "(30), yps VARCHAR (30), tel VARCHAR (20), msr VARCHAR (30), yndg VARCHAR (4), bs TEXT, yngs VARCHAR (4))";

QByteArray nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

// gbk(text): the sort key of a text, computed once per row when an order clause uses it.
void gbkKeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is asked for before its size: sqlite3_value_text may convert the value, and the
    // size must be that of the converted bytes.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    QByteArray key;
    TextCodec::appendSortKey(text, size, key);
    sqlite3_result_blob(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

bool bindValues(sqlite3_stmt *stmt, const QVariantList &values)
{
    // SQLite numbers parameters from 1, so values.at(0) goes to parameter 1.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            // Every type not named above is bound as its text, a double 1.5 as "1.5".
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 ends with this block.
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

}

Database::Database() = default;

Database::~Database()
{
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

bool Database::createEmpty(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(nativePath(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    // The page size and encoding must be set before the table is created, because that writes the
    // first pages and fixes both. SingleUserFile also lays out its pages in 1024 bytes.
    const QByteArray script
        = QByteArray("PRAGMA page_size=1024; PRAGMA auto_vacuum=0; PRAGMA encoding='UTF-8'; ") + createTableSql + ";";
    const bool ok = sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

bool Database::openInRunDirectory(const QString &runDirectory)
{
    const QString path = databaseFile(runDirectory);
    if (!QFileInfo::exists(path)) {
        // SQLite creates a missing file but not its folder.
        QDir().mkpath(dataFolder(runDirectory));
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
    QMutexLocker locker(&m_mutex);
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
    if (sqlite3_open_v2(nativePath(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    // The connection's own lock is left out: m_mutex already keeps one operation at a time on it.
    // Reading the schema is what tells a database from any other file.
    sqlite3_stmt *probe = nullptr;
    // Opening alone reads nothing from the file, so the probe has to be stepped to a row.
    bool readable = sqlite3_prepare_v2(db, "select count(*) from sqlite_master", -1, &probe, nullptr) == SQLITE_OK
        && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (readable) {
        readable = sqlite3_create_function_v2(db, "gbk", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                       &gbkKeyFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK;
    }
    if (!readable) {
        sqlite3_close_v2(db);
        return false;
    }
    // A lock held by another connection is waited for up to five seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(db, 5000);
    m_db = db;
    return true;
}

bool Database::valuesAreAcceptable(const QVariantList &values)
{
    for (const QVariant &v : values) {
        // A single apostrophe in a string value refuses the whole statement; values of other types
        // are not looked at.
        if (v.typeId() == QMetaType::QString && v.toString().contains(QLatin1Char('\'')))
            return false;
    }
    return true;
}

bool Database::execute(const QString &sql, const QVariantList &values)
{
    if (!m_db || !valuesAreAcceptable(values))
        return false;
    QMutexLocker locker(&m_mutex);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // An empty text or a lone comment prepares without error but yields no statement, hence the
    // second test. Only the first statement in sql is run.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = bindValues(stmt, values);
    if (ok) {
        int rc;
        // Rows are stepped over and dropped; only reaching SQLITE_DONE counts as success.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
        ok = rc == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    return ok;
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
        // On failure no record set takes over the statement and the lock, so both are released
        // here.
        sqlite3_finalize(stmt);
        m_mutex.unlock();
        return RecordSet();
    }
    return RecordSet(m_db, stmt, &m_mutex, std::move(cancelled));
}
