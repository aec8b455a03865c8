#include "Backup.h"

#include "FaultWording.h"
#include "Prompts.h"
#include "RecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sqlite3.h>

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

// A journal or a write-ahead log beside the target belongs to the file that has the name now. SQLite
// would play it into the new file when it is first opened: a log brings the old file's records back,
// a journal damages the new one. When no program has the old file open, they are thrown away with
// it; when one has (it holds a lock, or takes the exclusive lock away), the target is left alone.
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

}

namespace Backup {

QString folder(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QStringLiteral("数据库备份"));
}

QString proposedName(const QDate &today)
{
    return QStringLiteral("招聘信息管理_") + today.toString(QStringLiteral("yyyyMMdd"));
}

QString completedPath(const QString &chosen)
{
    const QString suffix = QStringLiteral(".qzpt");
    return chosen.endsWith(suffix, Qt::CaseSensitive) ? chosen : chosen + suffix;
}

QString choosePath(Prompts &prompts, const QString &runDirectory, const QDate &today)
{
    // The folder is made first, also when the dialog is then cancelled; a failure only means the
    // dialog opens elsewhere.
    QDir().mkpath(folder(runDirectory));

    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("备份为");
    request.filter = QStringLiteral("*.qzpt");
    request.folder = folder(runDirectory);
    request.fileName = proposedName(today);
    const QString chosen = prompts.chooseFile(request);
    return chosen.isEmpty() ? QString() : completedPath(chosen);
}

void copyTo(RecordStore &db, Prompts &prompts, const QString &path, const CopyRunner &runner)
{
    if (db.isDatabaseFile(path)) {
        // The copy would replace the open file under the connection, and every later write fail.
        FaultWording::tell(prompts, FaultWording::Notice::BackupOntoOpenFile);
        return;
    }
    // One backup to a name at a time: a second one to the same name says so and writes nothing.
    QLockFile lock(path + QStringLiteral(".lock"));
    // A folder that is not there takes no lock file either: the copy below says so.
    if (QFileInfo(path).dir().exists() && !lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            FaultWording::tell(prompts, FaultWording::Notice::BackupUnderWay);
            return;
        }
        // A folder that takes no lock file takes no backup either: the copy below says so.
    }
    if (!clearLeftovers(path)) {
        FaultWording::tell(prompts, FaultWording::Notice::BackupFileInUse, { path });
        return;
    }
    StoreFault fault = StoreFault::None;
    const auto copy = [&db, &path, &fault] {
        const StoreResult<> copied = db.copyTo(path);
        fault = copied.fault();
        return copied.ok();
    };
    if (runner ? runner(copy) : copy()) {
        // A shared log's backup holds what a single-user copy opened from it needs; what it leaves
        // on the server is said.
        FaultWording::tell(
            prompts, db.team() ? FaultWording::Notice::BackedUpFromServer : FaultWording::Notice::BackedUp);
    } else {
        // A lost server is no fault of the disk: the table tells them apart.
        FaultWording::tell(prompts, FaultWording::Command::Backup, fault, path);
    }
}

} // namespace Backup
