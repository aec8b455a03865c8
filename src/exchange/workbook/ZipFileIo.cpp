/*
 * Lets minizip do its reading and writing on a QFile by translating each of its callbacks into a
 * QFile call. The same QFile serves as the opaque pointer and, once opened, as the stream, so it
 * has to outlive the zip handle made with these functions.
 */
#include "ZipFileIo.h"

#include <QFile>

namespace {

voidpf ZCALLBACK openFile(voidpf opaque, const void *, int mode)
{
    auto *file = static_cast<QFile *>(opaque);
    if (file->isOpen())
        return file;
    QIODevice::OpenMode how = QIODevice::ReadOnly;
    // Creating is tested first because minizip combines that flag with the read and write bits,
    // which alone would lead to the branch that keeps the old contents.
    if (mode & ZLIB_FILEFUNC_MODE_CREATE)
        how = QIODevice::ReadWrite | QIODevice::Truncate;
    else if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        how = QIODevice::ReadWrite;
    return file->open(how) ? file : nullptr;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void *buffer, uLong size)
{
    const qint64 got = static_cast<QFile *>(stream)->read(static_cast<char *>(buffer), qint64(size));
    // The count is unsigned, so a QFile result of -1 would turn into a huge number; 0 reads as a
    // short transfer instead.
    return got < 0 ? 0 : uLong(got);
}

uLong ZCALLBACK writeFile(voidpf, voidpf stream, const void *buffer, uLong size)
{
    const qint64 put = static_cast<QFile *>(stream)->write(static_cast<const char *>(buffer), qint64(size));
    return put < 0 ? 0 : uLong(put);
}

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QFile *>(stream)->pos());
}

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *file = static_cast<QFile *>(stream);
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += file->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += file->size();
    // The end itself is a valid target but nothing beyond it: in a file of 100 bytes, 100 succeeds
    // and 101 gives -1.
    return to >= 0 && to <= file->size() && file->seek(to) ? 0 : -1;
}

int ZCALLBACK closeFile(voidpf, voidpf stream)
{
    // A file written keeps its handle: its writer still brings it to the disk and checks it.
    auto *file = static_cast<QFile *>(stream);
    if (!file->isWritable())
        file->close();
    return 0;
}

int ZCALLBACK fileError(voidpf, voidpf stream)
{
    // Tells a failed transfer from a mere end of file, which both give a short count.
    return static_cast<QFile *>(stream)->error() == QFileDevice::NoError ? 0 : 1;
}

}

namespace ZipFileIo {

zlib_filefunc64_def functions(QFile &file)
{
    zlib_filefunc64_def result {};
    result.zopen64_file = openFile;
    result.zread_file = readFile;
    result.zwrite_file = writeFile;
    result.ztell64_file = tellFile;
    result.zseek64_file = seekFile;
    result.zclose_file = closeFile;
    result.zerror_file = fileError;
    result.opaque = &file;
    return result;
}

} // namespace ZipFileIo
