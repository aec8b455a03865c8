/*
 * Joins paths onto the folder passed in; only choosing the run directory looks at the disk or
 * creates a folder.
 */
#include "RunDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString RunDirectory::portableMarker()
{
    return QStringLiteral("portable.txt");
}

bool RunDirectory::isPortable(const QString &programFolder)
{
    // QDir takes an empty path as the current directory, so without the first test a marker lying
    // there would make the copy portable.
    return !programFolder.isEmpty() && QFileInfo(QDir(programFolder).filePath(portableMarker())).isFile();
}

QString RunDirectory::forProgramFolder(const QString &programFolder)
{
    if (isPortable(programFolder))
        return programFolder;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(own);
    return own;
}

QString RunDirectory::dataFolder(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QStringLiteral("date"));
}

QString RunDirectory::databaseFile(const QString &runDirectory)
{
    return QDir(dataFolder(runDirectory)).filePath(QStringLiteral("hrdate.qzpt"));
}
