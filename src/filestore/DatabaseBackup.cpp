// The backup of the single-user file: a copy of the open file, made while the connection stays open.
#include "CopyTarget.h"
#include "Database.h"
#include "FileReplace.h"
#include "FileStatements.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#include <sqlite3.h>

using FileStatements::nativePath;

namespace {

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
        *fault = StoreFault::Io;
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
            // The copy is on the disk and takes the name in one step; then the folder is. A copy
            // that could not be written whole leaves the old file.
            ok = ok && FileReplace::commit(target);
        }
    }
    sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
    return ok;
}

bool Database::clearCopyTarget(const QString &path)
{
    return CopyTarget::clearLeftovers(path);
}
