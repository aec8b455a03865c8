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
        prompts.message(QStringLiteral("不能备份到正在使用的数据库文件，请另选文件名！"), QStringLiteral("提示"),
            Prompts::Icon::Error);
        return;
    }
    // One backup to a name at a time: a second one to the same name says so and writes nothing.
    QLockFile lock(path + QStringLiteral(".lock"));
    // A folder that is not there takes no lock file either: the copy below says so.
    if (QFileInfo(path).dir().exists() && !lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError) {
            prompts.message(QStringLiteral("另一个备份正在写入这个文件，请等它完成后再试！"), QStringLiteral("提示"),
                Prompts::Icon::Error);
            return;
        }
        // A folder that takes no lock file takes no backup either: the copy below says so.
    }
    if (!db.clearCopyTarget(path)) {
        prompts.message(QStringLiteral("这个文件正被其他程序使用，无法覆盖，请关闭该程序或另选文件名：")
                + QDir::toNativeSeparators(path),
            QStringLiteral("提示"), Prompts::Icon::Error);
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
        const QString said = db.team()
            ? QStringLiteral("数据库备份成功！！！\n\n主体、邀约者、面试人三个名单已保存在备份文件旁边"
                             "（主体.txt、邀约者.txt、面试人.txt）。\n修改记录（谁在何时添加、修改、删除了什么）"
                             "不在备份里，仍保存在服务器上。")
            : QStringLiteral("数据库备份成功！！！");
        prompts.message(said, QStringLiteral("恭喜"), Prompts::Icon::None);
    } else {
        // A lost server is no fault of the disk: the table tells them apart.
        FaultWording::tell(prompts, FaultWording::Command::Backup, fault, path);
    }
}

} // namespace Backup
