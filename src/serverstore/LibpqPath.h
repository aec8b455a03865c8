#pragma once

#include <QByteArray>
#include <QString>

// A file's path in the bytes libpq can open it by. libpq opens the files a connection string names
// (sslrootcert, sslcert, sslkey, sslcrl, passfile) with the C library's narrow calls, which on
// Windows read the bytes in the system's ANSI code page, never as UTF-8: a certificate under
// C:\Users\张三\ would be "does not exist". There the path goes as its short (8.3) form, which is
// ASCII, or, where the volume keeps no short names, in the ANSI code page when that can spell it.
// Elsewhere a path's bytes are its file-system encoding.
namespace LibpqPath {

QByteArray bytes(const QString &path);

} // namespace LibpqPath
