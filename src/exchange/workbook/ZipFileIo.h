#pragma once

#include <ioapi.h>

class QFile;

// minizip's file functions over a QFile, so that a zip of any name the system takes is read or
// written: minizip's own functions take no Chinese names on Windows. The file is opened as minizip
// asks (reading, or creating).
namespace ZipFileIo {

zlib_filefunc64_def functions(QFile &file);

} // namespace ZipFileIo
