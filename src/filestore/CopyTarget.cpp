// What SQLite leaves beside a file that a copy is to replace.
#include "CopyTarget.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace CopyTarget {

namespace {

// What SQLite leaves beside a database file: a rollback journal, a write-ahead log and its index.
const char *const leftoverSuffixes[] = { "-journal", "-wal", "-shm" };

bool hasLeftovers(const QString &path)
{
    for (const char *suffix : leftoverSuffixes) {
        if (QFile::exists(path + QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

bool clearLeftovers(const QString &path)
{
    if (!hasLeftovers(path))
        return true;
    sqlite3 *db = nullptr;
    bool inUse = false;
    if (sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        // Leaving write-ahead logging needs the file to itself: a program with the file open keeps
        // it in WAL mode. Then nobody may hold a lock on it.
        sqlite3_stmt *mode = nullptr;
        int done = sqlite3_prepare_v2(db, "pragma journal_mode=delete", -1, &mode, nullptr);
        if (done == SQLITE_OK) {
            done = sqlite3_step(mode);
            if (done == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mode, 0));
                inUse = text && qstricmp(text, "wal") == 0;
            }
        }
        sqlite3_finalize(mode);
        inUse = inUse || done == SQLITE_BUSY || done == SQLITE_LOCKED;
        if (!inUse) {
            const int begun = sqlite3_exec(db, "begin exclusive", nullptr, nullptr, nullptr);
            inUse = begun == SQLITE_BUSY || begun == SQLITE_LOCKED;
            if (begun == SQLITE_OK)
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(db);
    if (inUse)
        return false;
    for (const char *suffix : leftoverSuffixes) {
        const QString leftover = path + QLatin1String(suffix);
        if (QFile::exists(leftover) && !QFile::remove(leftover))
            return false;
    }
    return true;
}

} // namespace CopyTarget
