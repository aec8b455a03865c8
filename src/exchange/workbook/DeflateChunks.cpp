#include "DeflateChunks.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <memory>

DeflateChunks::DeflateChunks(QIODevice &out, QThreadPool &pool)
    : m_out(out)
    , m_pool(pool)
{
}

DeflateChunks::~DeflateChunks()
{
    // The chunks under way refer to nothing of this object, but their threads are let finish.
    for (auto &pending : m_pending)
        pending.wait();
}

QByteArray DeflateChunks::deflate(QByteArrayView data, bool last)
{
    z_stream stream {};
    // Raw deflate (no zlib header): the zip's part holds the stream itself.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = ::deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    const bool ok = stream.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return ok ? out : QByteArray();
}

quint32 DeflateChunks::combine(quint32 a, quint32 b, qint64 bSize)
{
    // z_off_t is 32 bits on Windows: a is moved past b's length a gigabyte at a time (combining with
    // the CRC 0 moves it only), and b joins it at the last step.
    uLong crc = uLong(a);
    for (; bSize > (qint64(1) << 30); bSize -= qint64(1) << 30)
        crc = crc32_combine(crc, 0, z_off_t(1) << 30);
    return quint32(crc32_combine(crc, uLong(b), z_off_t(bSize)));
}

quint32 DeflateChunks::crcOf(QByteArrayView data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *p = reinterpret_cast<const Bytef *>(data.data());
    qsizetype left = data.size();
    while (left > 0) {
        const uInt piece = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, p, piece);
        p += piece;
        left -= piece;
    }
    return quint32(crc);
}

bool DeflateChunks::add(QByteArray chunk)
{
    if (chunk.isEmpty())
        return !m_failed;
    return add([chunk = std::move(chunk)]() mutable { return std::move(chunk); });
}

bool DeflateChunks::add(std::function<QByteArray()> make)
{
    if (m_failed)
        return false;
    auto task = std::make_shared<std::packaged_task<Packed()>>([make = std::move(make)] {
        const QByteArray chunk = make();
        Packed packed;
        if (chunk.isEmpty())
            return packed;
        packed.data = deflate(chunk, false);
        packed.crc = crcOf(chunk);
        packed.size = chunk.size();
        return packed;
    });
    m_pending.push_back(task->get_future());
    m_pool.start([task] { (*task)(); });
    // Two chunks for each thread: the threads never wait for the next one, and no more are kept.
    while (!m_failed && m_pending.size() > size_t(2 * std::max(1, m_pool.maxThreadCount())))
        writeFirst();
    return !m_failed;
}

bool DeflateChunks::writeFirst()
{
    Packed packed = m_pending.front().get();
    m_pending.pop_front();
    if (m_failed)
        return false;
    if (packed.size == 0)
        return true;
    if (packed.data.isEmpty() || m_out.write(packed.data) != packed.data.size()) {
        m_failed = true;
        return false;
    }
    m_crc = m_size == 0 ? packed.crc : combine(m_crc, packed.crc, packed.size);
    m_size += packed.size;
    m_packed += packed.data.size();
    return true;
}

bool DeflateChunks::finish()
{
    while (!m_pending.empty())
        writeFirst();
    return !m_failed;
}
