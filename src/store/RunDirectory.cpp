/*
 * Picks the program's folder if a throwaway file can be created there, else the user's own; the
 * answer is not remembered, so each call probes again.
 */
#include "RunDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

bool canCreateFileIn(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The X's become a unique name, so no existing file is touched.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open(); // and removed again when probe goes
}

} // namespace

QString RunDirectory::forProgramFolder(const QString &programFolder)
{
    if (canCreateFileIn(programFolder))
        return programFolder;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(own);
    return own;
}
