/*
 * Decides at start how the database file is opened, and finds out whether it is damaged. open()
 * goes straight to the database when the file exists. When it is missing, it looks for leftovers
 * of an earlier log and lets the user restore the newest backup, begin an empty file or give up. A
 * failed opening is explained by testing the folder and the file from the outside in. Once a
 * database is open, watchForDamage() can check the whole file on a thread of its own; that check
 * and the one behind the failure message share integrityOf().
 */
#include "FileOpening.h"

#include "Backup.h"
#include "Database.h"
#include "FileReplace.h"
#include "FileStatements.h"
#include "LookupListFile.h"
#include "Prompts.h"
#include "RunDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace {

// Lets another thread stop a check of the file: the check that runs is interrupted, and one that
// has not opened the file yet does not start.
class CheckStop {
public:
    // False once stopped.
    bool begin(sqlite3 *db)
    {
        // The handle and the stop mark change under one mutex, so a stop either comes first, and
        // begin() returns false, or finds the handle in m_db.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_db = m_stopped ? nullptr : db;
        return !m_stopped;
    }
    // Must come before the connection is closed: afterwards stop() finds null and cannot interrupt
    // a handle that is gone.
    void end()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_db = nullptr;
    }
    void stop()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        if (m_db)
            sqlite3_interrupt(m_db);
    }

private:
    std::mutex m_mutex;
    // The connection under check between begin() and end(), null otherwise; integrityOf() opens
    // and closes it.
    sqlite3 *m_db = nullptr;
    bool m_stopped = false;
};

FileOpening::Integrity integrityOf(const QString &path, CheckStop *stop);

// The thread that reads the file whole, stopped and waited for when its owner goes: a program that
// ends does not wait for the rest of the file.
class DamageReading : public QObject {
public:
    // The thread is made here but not started. The lambda uses m_stop and m_verdict, and m_verdict
    // is initialised after m_thread, so the thread may start only once the object is complete.
    DamageReading(const QString &path, QObject *owner)
        : QObject(owner)
        , m_thread(QThread::create([this, path] { m_verdict = int(integrityOf(path, &m_stop)); }))
    {
    }
    ~DamageReading() override
    {
        // The order counts: stop() cuts the check short, wait() lets the worker finish with m_stop
        // and m_verdict, and only then may the thread and these members go.
        m_stop.stop();
        m_thread->wait();
        delete m_thread;
    }
    QThread *thread() const { return m_thread; }
    FileOpening::Integrity verdict() const { return FileOpening::Integrity(m_verdict.load()); }

private:
    CheckStop m_stop;
    QThread *m_thread;
    // Written by the worker and read by the owner's thread; it stays Unknown until a check has
    // given its result.
    std::atomic<int> m_verdict { int(FileOpening::Integrity::Unknown) };
};

const QString title = QStringLiteral("提示");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString whenWritten(const QString &path)
{
    return QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The journals SQLite keeps beside a database file.
QStringList journalsOf(const QString &path)
{
    QStringList found;
    for (const char *suffix : { "-wal", "-journal", "-shm" }) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            found << path + QLatin1String(suffix);
    }
    return found;
}

// What is left of an earlier log beside a missing database file.
QStringList signsOfAnEarlierLog(const QString &runDirectory)
{
    const QString path = RunDirectory::databaseFile(runDirectory);
    QStringList signs = journalsOf(path);
    const QString folder = RunDirectory::dataFolder(runDirectory);
    for (const LookupListFile::List &list : LookupListFile::lists()) {
        const QString file = LookupListFile::path(folder, list.name);
        if (QFileInfo::exists(file))
            signs << file;
    }
    const QString backup = FileOpening::newestBackup(runDirectory);
    if (!backup.isEmpty())
        signs << backup;
    return signs;
}

bool canCreateFileIn(const QString &folder)
{
    // Tries with a real file instead of asking for permissions; QTemporaryFile deletes it again
    // when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

// A journal left without its database would be read into the new one by SQLite as if it were its
// own: it is kept under a name of its own instead.
QStringList setJournalsAside(const QString &path)
{
    QStringList kept;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (const QString &journal : journalsOf(path)) {
        // The new ending comes after the suffix, so SQLite and journalsOf() no longer recognise
        // the file. A journal that could not be renamed is left out of the result.
        const QString aside = journal + QStringLiteral(".") + stamp + QStringLiteral(".old");
        if (QFile::rename(journal, aside))
            kept << aside;
    }
    return kept;
}

// Copies the backup into a part file beside the database and gives it the database's name only
// once it is complete and flushed. A copy that breaks off therefore never stands at path, and the
// backup itself remains.
bool restore(const QString &backup, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString part = FileReplace::createPart(path);
    if (part.isEmpty())
        return false;
    // QFile::copy refuses to write over an existing file, so only the name of the part is kept.
    QFile::remove(part);
    if (QFile::copy(backup, part) && FileReplace::flush(part) && FileReplace::replace(part, path))
        return true;
    QFile::remove(part);
    return false;
}

// Asked when the database file is missing and an earlier log left files behind. False: the
// program ends, nothing written.
bool askAboutMissingFile(const QString &runDirectory, const QStringList &signs, Prompts &prompts)
{
    const QString path = RunDirectory::databaseFile(runDirectory);
    const QString folder = RunDirectory::dataFolder(runDirectory);
    QString found;
    for (const QString &sign : signs)
        found += QStringLiteral("\n") + shown(sign);
    const QString missing = QStringLiteral("找不到数据库文件 ") + QFileInfo(path).fileName()
        + QStringLiteral("！\n\n文件夹 ") + shown(folder)
        + QStringLiteral(" 里没有数据库文件，但还有以前的招聘记录留下的文件：") + found
        + QStringLiteral("\n\n数据库文件可能被删除或移走了。");
    const QString backup = FileOpening::newestBackup(runDirectory);
    if (!backup.isEmpty()) {
        const bool restoring
            = prompts.message(missing + QStringLiteral("\n\n最新的备份是 ") + shown(backup) + QStringLiteral("（")
                    + whenWritten(backup) + QStringLiteral("）。\n按“确定”用这个备份恢复数据库，按“取消”不恢复。"),
                title, Prompts::Icon::Question, Prompts::Buttons::OkCancel);
        if (restoring) {
            // Done before the restored file takes its name, because SQLite would otherwise find
            // the old journals beside it.
            const QStringList aside = setJournalsAside(path);
            if (restore(backup, path))
                return true;
            prompts.message(QStringLiteral("无法用备份恢复数据库！\n\n") + shown(backup)
                    + QStringLiteral("\n没能复制到\n") + shown(path),
                title, Prompts::Icon::Error);
        }
    }
    // Reached without a backup, after the user declined it, or after restoring failed. With a
    // backup the first question has already described the missing file, so the description is left
    // out here.
    const bool empty = prompts.message((backup.isEmpty() ? missing + QStringLiteral("\n\n") : QString())
            + QStringLiteral("要建立一个新的、空的数据库吗？\n按“确定”建立空数据库；按“取消”退出程序，"
                             "可以先把数据库文件找回来，放回文件夹 ")
            + shown(folder) + QStringLiteral("。"),
        title, Prompts::Icon::Question, Prompts::Buttons::OkCancel);
    if (empty)
        setJournalsAside(path);
    return empty;
}

// Why the database in runDirectory could not be opened, in the user's words, with what to do.
QString reasonNotOpened(const QString &runDirectory)
{
    // Each test relies on those before it having found nothing, so their order decides which
    // reason is given; the last branch is what remains.
    const QString path = RunDirectory::databaseFile(runDirectory);
    const QString folder = RunDirectory::dataFolder(runDirectory);
    const QFileInfo file(path);
    const QFileInfo folderInfo(folder);
    QString reason;
    QString where = path;
    if (folderInfo.exists() && !folderInfo.isDir()) {
        reason = QStringLiteral("数据文件夹的位置上是一个文件，不是文件夹：");
        where = folder;
    } else if (!file.exists()) {
        // Names the place that refused the write: the data folder if it is there, otherwise the
        // run directory in which it would have to be made.
        reason = QStringLiteral("数据库文件无法建立：文件夹不能写入。\n");
        where = folderInfo.isDir() ? folder : runDirectory;
    } else if (file.isDir()) {
        reason = QStringLiteral("数据库文件的位置上是一个文件夹：");
    } else if (FileOpening::integrity(path) == FileOpening::Integrity::Damaged) {
        // An Unknown verdict, as for a file locked by another program, does not end here but goes
        // on to the tests below. False, because no database is open to show records from.
        return FileOpening::damagedText(runDirectory, false);
    } else if (QFile probe(path); !probe.open(QIODevice::ReadWrite)) {
        reason = QStringLiteral("数据库文件是只读的，不能写入：");
    } else if (!canCreateFileIn(folder)) {
        reason = QStringLiteral("数据库文件所在的文件夹不能写入（保存记录时要在文件旁边写日志文件）：");
        where = folder;
    } else {
        reason = QStringLiteral("数据库文件正被另一个程序使用，或无法读取：");
    }
    QString text = QStringLiteral("数据库打开失败！\n\n") + reason + shown(where);
    if (RunDirectory::isPortable(runDirectory))
        text += QStringLiteral("\n\n这是一份便携版（程序旁边有 ") + RunDirectory::portableMarker()
            + QStringLiteral(
                "），招聘记录保存在程序旁边的 date 文件夹里。请把整个程序文件夹放到可以写入的地方再运行。");
    return text;
}

} // namespace

namespace {

// A check that is stopped proves nothing either way: Unknown.
FileOpening::Integrity integrityOf(const QString &path, CheckStop *stop)
{
    using Integrity = FileOpening::Integrity;
    sqlite3 *db = nullptr;
    Integrity result = Integrity::Unknown;
    // Opened read-only, so a missing file is not created and a damaged one is not changed. When
    // begin() returns false the check is skipped and the result stays Unknown.
    if (sqlite3_open_v2(FileStatements::nativePath(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK
        && (!stop || stop->begin(db))) {
        sqlite3_stmt *check = nullptr;
        int rc = sqlite3_prepare_v2(db, "pragma quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(check);
            if (rc == SQLITE_ROW) {
                const auto *answer = reinterpret_cast<const char *>(sqlite3_column_text(check, 0));
                // quick_check answers with the single row "ok" or with rows describing problems,
                // so the first row is enough.
                result = answer && qstrcmp(answer, "ok") == 0 ? Integrity::Whole : Integrity::Damaged;
            }
        }
        // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_VTAB is 267,
        // and 267 & 0xff gives 11, SQLITE_CORRUPT. Other errors, such as a lock or an
        // interruption, leave Unknown.
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            result = Integrity::Damaged;
        sqlite3_finalize(check);
        // A file cut off inside a page reads the missing bytes as zeros, which no check sees.
        sqlite3_stmt *pageSize = nullptr;
        // With pages of 4096 bytes a file of 8192 leaves no remainder, while one of 10000 leaves
        // 1808 and counts as damaged. The test for a size above zero also guards the division.
        if (result == Integrity::Whole
            && sqlite3_prepare_v2(db, "pragma page_size", -1, &pageSize, nullptr) == SQLITE_OK
            && sqlite3_step(pageSize) == SQLITE_ROW && sqlite3_column_int64(pageSize, 0) > 0
            && QFileInfo(path).size() % sqlite3_column_int64(pageSize, 0) != 0)
            result = Integrity::Damaged;
        sqlite3_finalize(pageSize);
        if (stop)
            stop->end();
    }
    // Runs on every path, since SQLite usually hands out a handle even when opening fails; closing
    // null does nothing.
    sqlite3_close_v2(db);
    return result;
}

}

// Runs in the calling thread and cannot be stopped, so the caller waits until the check is
// through.
FileOpening::Integrity FileOpening::integrity(const QString &path)
{
    return integrityOf(path, nullptr);
}

QString FileOpening::newestBackup(const QString &runDirectory)
{
    // QDir::Time puts the most recently modified file first, so the time of writing decides and
    // not the name. A missing or empty folder gives an empty string.
    const QFileInfoList backups
        = QDir(Backup::folder(runDirectory)).entryInfoList({ QStringLiteral("*.qzpt") }, QDir::Files, QDir::Time);
    return backups.isEmpty() ? QString() : backups.first().absoluteFilePath();
}

QString FileOpening::damagedText(const QString &runDirectory, bool stillShown)
{
    const QString backup = newestBackup(runDirectory);
    return QStringLiteral("数据库文件已损坏！\n\n") + shown(RunDirectory::databaseFile(runDirectory))
        + (stillShown ? QStringLiteral("\n\n程序不再写入这个文件，以免损坏更多记录；还能读出的记录仍然显示，"
                                       "保存、删除和导入都不能用。\n")
                      : QStringLiteral("\n\n程序没有写入这个文件。\n"))
        + (backup.isEmpty() ? QStringLiteral("没有找到备份。")
                            : QStringLiteral("最新的备份是 ") + shown(backup) + QStringLiteral("（")
                    + whenWritten(backup) + QStringLiteral("）。"))
        + QStringLiteral("\n请先关闭程序，把损坏的文件另存一份，再用备份替换它。");
}

// Returns at once, and only a Damaged verdict has any effect. db and prompts are held by reference
// and must outlive context, which owns the reading and ends it when destroyed.
void FileOpening::watchForDamage(Database &db, const QString &runDirectory, Prompts &prompts, QObject *context)
{
    auto *reading = new DamageReading(RunDirectory::databaseFile(runDirectory), context);
    // With reading as the receiver, the lambda runs in the thread reading belongs to, not in the
    // worker, and is dropped if reading is destroyed first.
    QObject::connect(reading->thread(), &QThread::finished, reading, [reading, &db, &prompts, runDirectory] {
        if (reading->verdict() == Integrity::Damaged) {
            // Writes are refused before the message appears, so that none reaches the file while
            // the user is reading it.
            db.refuseWrites();
            prompts.message(damagedText(runDirectory, true), title, Prompts::Icon::Error);
        }
        reading->deleteLater();
    });
    reading->thread()->start(QThread::LowPriority);
}

bool FileOpening::open(Database &db, const QString &runDirectory, Prompts &prompts)
{
    const QString path = RunDirectory::databaseFile(runDirectory);
    if (!QFileInfo::exists(path)) {
        // No signs means nothing was lost, as on a first start, and the opening goes on without a
        // question.
        const QStringList signs = signsOfAnEarlierLog(runDirectory);
        if (!signs.isEmpty() && !askAboutMissingFile(runDirectory, signs, prompts))
            return false;
    }
    if (db.openInRunDirectory(runDirectory))
        return true;
    prompts.message(reasonNotOpened(runDirectory), title, Prompts::Icon::Error);
    return false;
}
