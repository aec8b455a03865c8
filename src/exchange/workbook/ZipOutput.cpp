/*
 * Writes parts that are packed already into a new zip: each part is begun, its bytes are written
 * in pieces, and it is ended with the size and checksum of its unpacked data. A failure sets
 * m_failed for good, which makes isOpen false, so later steps refuse and close reports it.
 */
#include "ZipOutput.h"

#include "FileReplace.h"
#include "ZipFileIo.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>

namespace {
// The unpacked size from which a part's headers take the zip64 extension.
constexpr qint64 zip64From = 0xffffffffLL;
}

ZipOutput::ZipOutput(const QString &path)
    : m_file(path)
{
    zlib_filefunc64_def functions = ZipFileIo::functions(m_file);
    m_zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
}

ZipOutput::~ZipOutput()
{
    // After close m_zip is null and this is skipped; otherwise minizip's handle still has to be
    // released.
    if (m_zip)
        zipClose(m_zip, nullptr);
    m_file.close();
}

bool ZipOutput::begin(const ZipArchive::StoredPart &part, int method, int level, bool zip64)
{
    if (!isOpen())
        return false;
    zip_fileinfo info {};
    info.dosDate = part.dosDate;
    info.internal_fa = part.internalAttributes;
    info.external_fa = part.externalAttributes;
    const QByteArray name = part.name.toUtf8();
    // The 1 after level selects raw mode: minizip stores the bytes as given and only records
    // method and level. The zip64 choice is needed now because the part's header precedes its
    // data.
    if (zipOpenNewFileInZip2_64(m_zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
            zip64 ? 1 : 0)
        != ZIP_OK)
        m_failed = true;
    return isOpen();
}

bool ZipOutput::write(const char *data, qint64 size)
{
    while (isOpen() && size > 0) {
        // minizip takes an unsigned length, so 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB.
        const unsigned piece = unsigned(std::min<qint64>(size, 1 << 30));
        if (zipWriteInFileInZip(m_zip, data, piece) != ZIP_OK)
            m_failed = true;
        data += piece;
        size -= piece;
    }
    return isOpen();
}

bool ZipOutput::addStored(const ZipArchive::StoredPart &part)
{
    if (!begin(part, part.method, part.level, part.size >= zip64From))
        return false;
    // The result can be ignored, since a failure stays in m_failed and endDeflated returns it
    // after closing the part.
    write(part.packed.constData(), part.packed.size());
    return endDeflated(part.size, part.crc);
}

bool ZipOutput::beginDeflated(const QString &name, const ZipArchive::StoredPart &like, qint64 size)
{
    ZipArchive::StoredPart part = like;
    part.name = name;
    return begin(part, Z_DEFLATED, Z_BEST_SPEED, size >= zip64From);
}

bool ZipOutput::endDeflated(qint64 size, quint32 crc)
{
    if (m_zip && zipCloseFileInZipRaw64(m_zip, ZPOS64_T(size), uLong(crc)) != ZIP_OK)
        m_failed = true;
    return isOpen();
}

bool ZipOutput::close()
{
    if (!m_zip)
        return false;
    const bool closed = zipClose(m_zip, nullptr) == ZIP_OK;
    m_zip = nullptr;
    // The flush needs m_file still open, which holds because closeFile leaves a writable file
    // alone.
    const bool ok = closed && !m_failed && FileReplace::flush(m_file);
    m_file.close();
    return ok;
}
