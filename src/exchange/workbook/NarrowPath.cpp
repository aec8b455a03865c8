#include "NarrowPath.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace NarrowPath {

QByteArray of(const QString &path)
{
#ifdef Q_OS_WIN
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    const DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0)
        return QByteArray();
    std::wstring shortName(length, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), shortName.data(), length);
    if (written == 0 || written >= length)
        return QByteArray();
    shortName.resize(written);
    const QString shortPath = QString::fromStdWString(shortName);
    // The ANSI form must name the same file: a character the code page lacks would become '?'.
    const QByteArray narrow = shortPath.toLocal8Bit();
    return QString::fromLocal8Bit(narrow) == shortPath ? narrow : QByteArray();
#else
    return QFile::encodeName(path);
#endif
}

} // namespace NarrowPath
