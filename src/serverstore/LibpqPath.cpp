#include "LibpqPath.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace LibpqPath {

#ifdef _WIN32

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}

// The path in the ANSI code page, or nothing when a character has no place in it.
QByteArray ansi(const QString &path)
{
    const std::wstring wide = path.toStdWString();
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return QByteArray();
    QByteArray out(size, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, out.data(), size, nullptr, &lossy);
    out.chop(1); // the terminating NUL
    return lossy ? QByteArray() : out;
}

} // namespace

QByteArray bytes(const QString &path)
{
    if (isAscii(path))
        return path.toLatin1();
    const std::wstring wide = path.toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size > 0) {
        std::vector<wchar_t> buffer(size);
        const DWORD length = GetShortPathNameW(wide.c_str(), buffer.data(), size);
        const QString shortPath = QString::fromWCharArray(buffer.data(), int(length));
        if (length > 0 && length < size && isAscii(shortPath))
            return shortPath.toLatin1();
    }
    const QByteArray local = ansi(path);
    // A path no narrow call can open is passed as UTF-8, and libpq says which file it missed.
    return local.isEmpty() ? path.toUtf8() : local;
}

#else

QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

#endif

} // namespace LibpqPath
