#include "ZipPart.h"

#include <unzip.h>

#include <algorithm>

ZipPart::ZipPart(void *zip, qint64 limit)
    : m_zip(zip)
    , m_limit(limit)
{
    QIODevice::open(QIODevice::ReadOnly);
}

ZipPart::~ZipPart()
{
    finishPart();
}

void ZipPart::finishPart()
{
    if (m_closed)
        return;
    m_closed = true;
    // The checksum is compared here, once all the data has been read.
    const int closed = unzCloseCurrentFile(m_zip);
    if (m_ended && closed != UNZ_OK && m_fault == Fault::None)
        m_fault = Fault::Damaged;
}

void ZipPart::close()
{
    finishPart();
    QIODevice::close();
}

qint64 ZipPart::readData(char *data, qint64 maxSize)
{
    if (m_fault != Fault::None || m_closed)
        return -1;
    if (m_ended || maxSize <= 0)
        return 0;
    const unsigned chunk = unsigned(std::min<qint64>(maxSize, 1 << 20));
    const int got = unzReadCurrentFile(m_zip, data, chunk);
    if (got < 0) {
        m_fault = Fault::Damaged;
        return -1;
    }
    if (got == 0) {
        m_ended = true;
        finishPart();
        return m_fault == Fault::None ? 0 : -1;
    }
    m_unpacked += got;
    if (m_unpacked > m_limit) {
        m_fault = Fault::TooLarge;
        return -1;
    }
    return got;
}
