/*
 * Unpacks the current part of a zip as a sequential device, either directly in readData or on a
 * thread that queues chunks for it. The mutex guards the queue and the flags m_done and m_stop;
 * the zip handle and m_unpacked belong to the thread until it is joined. Both ways end in
 * finishPart, which closes the part once.
 */
#include "ZipPart.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr unsigned chunkSize = 1 << 20;
// Bounds the memory: four queued chunks, one being unpacked and one being read make about 6 MiB at
// the most.
constexpr size_t chunksAhead = 4;
}

ZipPart::ZipPart(void *zip, qint64 limit, bool readAhead)
    : m_zip(zip)
    , m_limit(limit)
    , m_ahead(readAhead)
{
    QIODevice::open(QIODevice::ReadOnly);
    if (m_ahead)
        m_thread = std::thread([this] { this->readAhead(); });
}

ZipPart::~ZipPart()
{
    finishPart();
}

int ZipPart::unpack(char *data, unsigned size, Fault &fault)
{
    const int got = unzReadCurrentFile(m_zip, data, size);
    if (got < 0) {
        fault = Fault::Damaged;
        return -1;
    }
    m_unpacked += got;
    // A part of exactly m_limit bytes passes; the piece that goes beyond it is dropped, not
    // delivered.
    if (m_unpacked > m_limit) {
        fault = Fault::TooLarge;
        return -1;
    }
    return got;
}

void ZipPart::readAhead()
{
    for (;;) {
        QByteArray chunk(chunkSize, Qt::Uninitialized);
        Fault fault = Fault::None;
        // Unpacking runs without the lock, so the reader can take queued chunks meanwhile.
        const int got = unpack(chunk.data(), chunkSize, fault);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (got <= 0) {
            m_aheadFault = fault;
            m_done = true;
            m_changed.notify_all();
            return;
        }
        chunk.resize(got);
        // Stopping also ends this wait, or finishPart would join a thread that waits for room
        // forever.
        m_changed.wait(lock, [this] { return m_stop || m_chunks.size() < chunksAhead; });
        if (m_stop)
            return;
        m_chunks.push_back(std::move(chunk));
        m_changed.notify_all();
    }
}

void ZipPart::finishPart()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_thread.joinable()) {
        {
            // Setting the flag under the lock keeps the thread from missing the wake-up between
            // testing its condition and going to sleep.
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        // The thread reads through m_zip, so it has to be over before the part is closed.
        m_thread.join();
    }
    // The checksum is compared here, once all the data has been read.
    const int closed = unzCloseCurrentFile(m_zip);
    // Only a part read to its end is judged by the checksum; one left early is no damage, and an
    // earlier fault is kept.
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
    if (!m_ahead) {
        const int got = unpack(data, unsigned(std::min<qint64>(maxSize, chunkSize)), m_fault);
        if (got < 0)
            return -1;
        if (got == 0) {
            m_ended = true;
            finishPart();
            return m_fault == Fault::None ? 0 : -1;
        }
        m_delivered += got;
        return got;
    }
    if (m_currentPos >= m_current.size()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done || !m_chunks.empty(); });
        if (m_chunks.empty()) {
            // Chunks queued before a fault are delivered first, as the fault is looked at only
            // once the queue is empty. The lock has to go because finishPart takes the same mutex.
            lock.unlock();
            if (m_aheadFault != Fault::None) {
                m_fault = m_aheadFault;
                return -1;
            }
            m_ended = true;
            finishPart();
            return m_fault == Fault::None ? 0 : -1;
        }
        m_current = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_currentPos = 0;
        m_changed.notify_all();
    }
    // A read never spans two chunks: with 100 bytes left and 4096 wanted it returns 100, and the
    // next call fetches the next chunk.
    const qint64 n = std::min<qint64>(maxSize, m_current.size() - m_currentPos);
    std::memcpy(data, m_current.constData() + m_currentPos, size_t(n));
    m_currentPos += n;
    m_delivered += n;
    return n;
}
