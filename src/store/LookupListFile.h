#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The files of the three name lists beside the database (主体.txt, 邀约者.txt, 面试人.txt): GBK text,
// one name per CR LF line. Reading them is shared by the record editor, which offers the names, and
// the upload of a log to a server, which takes them along.
namespace LookupListFile {

// A list: its name, which is also its file's name without ".txt", and the record column it feeds.
struct List {
    QString name;
    const char *column;
};
// 主体 (zt), 邀约者 (yys), 面试人 (msr), in this order.
const std::vector<List> &lists();

// The list's file in folder: folder + name + ".txt".
QString path(const QString &folder, const QString &name);

// The whole file as GBK text; a missing or unreadable file gives the empty text.
QString readText(const QString &path);

// Writes text as the list's GBK file at path, through a file beside it that takes the name only once
// it is complete and on the disk. False when it could not be written (path is then as it was).
bool writeText(const QString &path, const QString &text);

// The names of a list text: the pieces between CR LF, empty ones left out, in order, duplicates
// kept. A lone CR or LF belongs to its name.
QStringList names(const QString &text);

} // namespace LookupListFile
