#include "Backup.h"

#include "FaultWording.h"
#include "Prompts.h"
#include "RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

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
    if (!db.clearCopyTarget(path)) {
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
