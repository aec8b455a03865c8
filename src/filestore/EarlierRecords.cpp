#include "EarlierRecords.h"

#include "Backup.h"
#include "Database.h"
#include "FileStatements.h"
#include "RunDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sqlite3.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A file is known by its size and the time it was last written: another start that wrote into it
// makes it new again.
QString fingerprint(const QString &path)
{
    const QFileInfo info(path);
    return QString::number(info.size()) + QLatin1Char('@') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Whether the log at path holds no record (a missing file holds none); unreadable counts as holding some.
bool holdsNoRecord(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    sqlite3 *db = nullptr;
    bool empty = false;
    if (sqlite3_open_v2(FileStatements::nativePath(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *count = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from main_qzpt_com", -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            empty = sqlite3_column_int64(count, 0) == 0;
        sqlite3_finalize(count);
    }
    sqlite3_close_v2(db);
    return empty;
}

// Copies every file of from into to (replacing those named in replaced, keeping the others that are
// there already, whose own copies in from then stay where they are, listed in kept); false when one
// could not be copied.
bool copyFolder(
    const QString &from, const QString &to, const QStringList &replaced, QStringList &copied, QStringList &kept)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        const QString target = QDir(to).filePath(file.fileName());
        if (QFileInfo::exists(target)) {
            if (!replaced.contains(file.fileName())) {
                kept << file.absoluteFilePath();
                continue;
            }
            if (!QFile::remove(target))
                return false;
        }
        if (!QFile::copy(file.absoluteFilePath(), target))
            return false;
        copied << file.absoluteFilePath();
    }
    return true;
}

} // namespace

QString EarlierRecords::notePath(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QStringLiteral("earlier-records.ini"));
}

QString EarlierRecords::take(const QString &programFolder, const QString &runDirectory)
{
    if (programFolder.isEmpty() || QDir(programFolder) == QDir(runDirectory))
        return QString();
    const QString earlier = RunDirectory::databaseFile(programFolder);
    if (!QFileInfo(earlier).isFile())
        return QString();
    QSettings note(notePath(runDirectory), QSettings::IniFormat);
    const QString key = QStringLiteral("taken/") + QString::fromLatin1(QDir::cleanPath(earlier).toUtf8().toHex());
    if (note.value(key).toString() == fingerprint(earlier))
        return QString();
    const QString mark = fingerprint(earlier);

    const QString current = RunDirectory::databaseFile(runDirectory);
    QString text
        = QStringLiteral("在程序文件夹里找到了以前保存的招聘记录：\n") + shown(earlier) + QStringLiteral("\n\n");
    if (holdsNoRecord(current)) {
        // The whole data folder and its backups move: the records, the lookup lists and server.ini.
        QStringList copied;
        QStringList kept;
        const QStringList replaced = { QFileInfo(current).fileName() };
        if (!copyFolder(
                RunDirectory::dataFolder(programFolder), RunDirectory::dataFolder(runDirectory), replaced, copied, kept)
            || !copyFolder(Backup::folder(programFolder), Backup::folder(runDirectory), {}, copied, kept)) {
            return text + QStringLiteral("没能把它们复制到用户的数据文件夹 ") + shown(runDirectory)
                + QStringLiteral("，程序文件夹里的文件都没有改动。");
        }
        bool removed = kept.isEmpty();
        for (const QString &file : std::as_const(copied))
            removed = QFile::remove(file) && removed;
        QDir(programFolder).rmdir(QStringLiteral("date"));
        QDir(programFolder).rmdir(QFileInfo(Backup::folder(programFolder)).fileName());
        text += (removed ? QStringLiteral("已把它们移到用户的数据文件夹：\n")
                         : QStringLiteral("已把它们复制到用户的数据文件夹（原来的文件留在程序文件夹里）：\n"))
            + shown(RunDirectory::dataFolder(runDirectory)) + QStringLiteral("\n\n以后的招聘记录都保存在这里。");
        // Files of the same name the user's folder has already: both stay, and are named.
        if (!kept.isEmpty()) {
            text += QStringLiteral("\n\n用户的数据文件夹里已有同名的文件，以下文件留在程序文件夹里没有复制：");
            for (const QString &file : std::as_const(kept))
                text += QStringLiteral("\n") + shown(file);
        }
    } else {
        // Two logs with records: neither is changed, the earlier one is kept where backups are.
        const QString kept = QDir(Backup::folder(runDirectory))
                                 .filePath(QStringLiteral("程序文件夹中的记录_")
                                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
                                     + QStringLiteral(".qzpt"));
        if (!QDir().mkpath(Backup::folder(runDirectory)) || !QFile::copy(earlier, kept))
            return text + QStringLiteral("没能把它复制到用户的数据文件夹 ") + shown(runDirectory)
                + QStringLiteral("，程序文件夹里的文件没有改动。");
        text += QStringLiteral("用户的数据文件夹里已经有招聘记录，程序继续使用它们：\n") + shown(current)
            + QStringLiteral("\n\n程序文件夹里的那一份已复制到备份文件夹，没有合并：\n") + shown(kept);
    }
    note.setValue(key, mark);
    note.sync();
    return text;
}
