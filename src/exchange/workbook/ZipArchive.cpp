#include "ZipArchive.h"

#include "ZipPart.h"

#include <unzip.h>

#include <algorithm>

namespace {

// minizip's file functions over the QFile handed as opaque.
voidpf ZCALLBACK openFile(voidpf opaque, const void *, int)
{
    auto *file = static_cast<QFile *>(opaque);
    return file->isOpen() || file->open(QIODevice::ReadOnly) ? file : nullptr;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void *buffer, uLong size)
{
    const qint64 got = static_cast<QFile *>(stream)->read(static_cast<char *>(buffer), qint64(size));
    return got < 0 ? 0 : uLong(got);
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void *, uLong)
{
    return 0;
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
    return to >= 0 && to <= file->size() && file->seek(to) ? 0 : -1;
}

int ZCALLBACK closeFile(voidpf, voidpf stream)
{
    static_cast<QFile *>(stream)->close();
    return 0;
}

int ZCALLBACK fileError(voidpf, voidpf stream)
{
    return static_cast<QFile *>(stream)->error() == QFileDevice::NoError ? 0 : 1;
}

}

ZipArchive::ZipArchive(const QString &path)
    : m_file(path)
{
    zlib_filefunc64_def functions {};
    functions.zopen64_file = openFile;
    functions.zread_file = readFile;
    functions.zwrite_file = writeFile;
    functions.ztell64_file = tellFile;
    functions.zseek64_file = seekFile;
    functions.zclose_file = closeFile;
    functions.zerror_file = fileError;
    functions.opaque = &m_file;
    m_zip = unzOpen2_64("", &functions);
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::contains(const QString &name)
{
    // 2: letter case aside, as the workbook's own parts are named.
    return m_zip && unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK;
}

std::unique_ptr<ZipPart> ZipArchive::open(
    const QString &name, qint64 maximumRatio, qint64 smallPart, qint64 maximumPart, bool readAhead)
{
    if (!contains(name))
        return nullptr;
    unz_file_info64 info {};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return nullptr;
    // The packed size bounds what the part may honestly unpack to; the size the zip claims for the
    // unpacked data is not trusted, only what comes out is counted.
    const qint64 limit = std::min(maximumPart, std::max(smallPart, qint64(info.compressed_size) * maximumRatio));
    if (unzOpenCurrentFile(m_zip) != UNZ_OK)
        return nullptr;
    return std::make_unique<ZipPart>(m_zip, limit, readAhead);
}
