#pragma once

#include <QDate>
#include <QString>

class Database;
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

void run(Database &db, Prompts &prompts, const QString &runDirectory, const QDate &today = QDate::currentDate());

} // namespace Backup
