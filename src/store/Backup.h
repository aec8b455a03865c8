#pragma once

#include <QDate>
#include <QString>

#include <functional>

class RecordStore;
class Prompts;

// The toolbar's "备份数据库": a dated copy of the database file in the backup folder, or where the
// user puts it.
namespace Backup {

// Run directory + "数据库备份".
QString folder(const QString &runDirectory);
// 招聘信息管理_20150307 for 7 March 2015.
QString proposedName(const QDate &today);
// The chosen name with ".qzpt" appended unless it already ends so (case as typed counts).
QString completedPath(const QString &chosen);

// The file dialog, in the backup folder with the dated name offered; the chosen path completed, or
// nothing when the user cancelled.
QString choosePath(Prompts &prompts, const QString &runDirectory, const QDate &today = QDate::currentDate());
// Runs the copy and hands back its result: the window runs it on a worker, so that it keeps
// painting while a large log is copied.
using CopyRunner = std::function<bool(const std::function<bool()> &copy)>;

// Copies the database to path and says how it went. The open database file itself is refused. The
// copy itself goes through runner when one is given.
void copyTo(RecordStore &store, Prompts &prompts, const QString &path, const CopyRunner &runner = {});

} // namespace Backup
