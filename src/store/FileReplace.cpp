#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace FileReplace {

QString createPart(const QString &path)
{
    QTemporaryFile part(path + QStringLiteral(".XXXXXX"));
    part.setAutoRemove(false);
    return part.open() ? part.fileName() : QString();
}

bool flush(QFileDevice &file)
{
    if (!file.isOpen() || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool flush(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && flush(file);
}

bool syncFolder(const QString &path)
{
#ifdef Q_OS_WIN
    // NTFS keeps a name it was given with MOVEFILE_WRITE_THROUGH; a folder cannot be flushed.
    Q_UNUSED(path);
    return true;
#else
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#endif
}

bool replace(const QString &part, const QString &path)
{
#ifdef Q_OS_WIN
    // The new file takes the name in one step and is on the disk when the call returns; the folder
    // needs nothing more on NTFS.
    const std::wstring from = QDir::toNativeSeparators(part).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(path).toStdWString();
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(path);
    // The name is on the disk once the folder is.
    return ::rename(from.constData(), to.constData()) == 0 && syncFolder(path);
#endif
}

bool commit(QSaveFile &file)
{
    if (!flush(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && syncFolder(file.fileName());
}

} // namespace FileReplace
