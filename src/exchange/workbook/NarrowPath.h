#pragma once

#include <QByteArray>
#include <QString>

// A path as the C library's fopen takes it. On Windows that is the system's ANSI code page, which
// holds no Chinese on most systems: an existing file or folder is named by its short (8.3) name
// there, which is ASCII wherever the volume keeps short names. Elsewhere the path's own bytes.
namespace NarrowPath {

// path must exist. Empty when no narrow form names it.
QByteArray of(const QString &path);

} // namespace NarrowPath
