/*
 * Drives a raw SQLite connection; once opening has failed or close() has run, run() and rowsRead()
 * return false or 0 and leave the last error text as it was.
 */
#include "OtherProgram.h"

#include <sqlite3.h>

OtherProgram::OtherProgram(const QString &path, Access access)
{
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) == SQLITE_OK) {
        m_db = db;
    } else {
        // A failed open usually still yields a handle, which holds the reason and must be closed.
        m_error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
    }
}

OtherProgram::~OtherProgram()
{
    close();
}

void OtherProgram::close()
{
    // Does nothing on null, so the destructor may follow an explicit close().
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool OtherProgram::run(const QString &script)
{
    if (!m_db)
        return false;
    char *message = nullptr;
    const bool ok = sqlite3_exec(m_db, script.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    // Copied before the free below.
    m_error = ok ? QString() : QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return ok;
}

int OtherProgram::rowsRead(const QString &query)
{
    if (!m_db)
        return 0;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = query.toUtf8();
    int rows = 0;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
    }
    // SQLite has a text for success too, so this is not empty after a full read.
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    return rows;
}
