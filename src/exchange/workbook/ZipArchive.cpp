/*
 * Finds parts of a zip by name and hands them out either as a device that unpacks while it is read
 * or as packed bytes with the data a copy needs. All methods share the current-part position of
 * m_zip: a lookup moves it, and the query or opening that follows acts on the part it stopped at.
 * A ZipPart reads through the same handle, so it has to be gone before the archive is.
 */
#include "ZipArchive.h"

#include "ZipFileIo.h"
#include "ZipPart.h"

#include <unzip.h>

#include <algorithm>

ZipArchive::ZipArchive(const QString &path)
    : m_file(path)
{
    zlib_filefunc64_def functions = ZipFileIo::functions(m_file);
    // The name has no effect here: openFile ignores it and opens m_file, which has its path
    // already.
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

qint64 ZipArchive::size(const QString &name)
{
    unz_file_info64 info {};
    // The lookup has to run first, as it makes the part current and the query then describes that
    // part.
    if (!contains(name) || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return qint64(info.uncompressed_size);
}

// With a maximumRatio of 100 and a smallPart of 1000, a part packed to 50 bytes may unpack to 5000
// and one packed to 5 bytes to 1000, both capped by maximumPart.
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

bool ZipArchive::readStored(std::vector<StoredPart> &parts, qint64 maximumPart)
{
    if (!m_zip || unzGoToFirstFile(m_zip) != UNZ_OK)
        return false;
    do {
        unz_file_info64 info {};
        char name[512];
        // A name of 511 bytes still fits with its terminator; a longer one fails the whole call
        // rather than being stored cut off.
        if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.size_filename >= sizeof name || qint64(info.compressed_size) > maximumPart)
            return false;
        StoredPart part;
        part.name = QString::fromUtf8(name, qsizetype(info.size_filename));
        part.crc = quint32(info.crc);
        part.size = qint64(info.uncompressed_size);
        part.dosDate = quint32(info.dosDate);
        part.internalAttributes = quint16(info.internal_fa);
        part.externalAttributes = quint32(info.external_fa);
        // The last argument asks for raw reading, so the bytes arrive still packed, and method and
        // level are filled in for the copy.
        if (unzOpenCurrentFile2(m_zip, &part.method, &part.level, 1) != UNZ_OK)
            return false;
        part.packed.resize(qsizetype(info.compressed_size));
        const int got = part.packed.isEmpty() ? 0 : unzReadCurrentFile(m_zip, part.packed.data(), unsigned(part.packed.size()));
        unzCloseCurrentFile(m_zip);
        // An error code is negative, so this one comparison catches it as well as a short read.
        if (got != part.packed.size())
            return false;
        parts.push_back(std::move(part));
    } while (unzGoToNextFile(m_zip) == UNZ_OK);
    return true;
}
