#include "Backup.h"

#include "Prompts.h"
#include "RecordStore.h"

#include <QDir>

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

void copyTo(RecordStore &db, Prompts &prompts, const QString &path)
{
    if (db.isDatabaseFile(path)) {
        // The copy would replace the open file under the connection, and every later write fail.
        prompts.message(QStringLiteral("不能备份到正在使用的数据库文件，请另选文件名！"), QStringLiteral("提示"),
            Prompts::Icon::Error);
        return;
    }
    if (db.copyTo(path)) {
        prompts.message(QStringLiteral("数据库备份成功！！！"), QStringLiteral("恭喜"), Prompts::Icon::None);
    } else {
        prompts.message(QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path), QStringLiteral("提示"),
            Prompts::Icon::Error);
    }
}

void run(RecordStore &db, Prompts &prompts, const QString &runDirectory, const QDate &today)
{
    const QString path = choosePath(prompts, runDirectory, today);
    if (!path.isEmpty())
        copyTo(db, prompts, path);
}

} // namespace Backup
