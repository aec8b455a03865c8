#pragma once

#include <QByteArray>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <future>

class QIODevice;

// One zip part's data deflated a chunk at a time on a few threads, written in order to a device as
// one raw deflate stream: each chunk is deflated on its own (at the fastest level) and ends on a
// byte with a full flush, so that the chunks follow one another as one stream; a chunk that ends
// the stream is deflated with finish(). The CRC of the whole is combined from the chunks'. The
// chunks waiting or under way are few: memory does not grow with the data.
class DeflateChunks {
public:
    // out: where the deflated bytes go, from its current position.
    DeflateChunks(QIODevice &out, QThreadPool &pool);
    ~DeflateChunks();
    DeflateChunks(const DeflateChunks &) = delete;
    DeflateChunks &operator=(const DeflateChunks &) = delete;

    // Deflates the chunk on a thread of the pool; waits for an earlier one when many are under way.
    bool add(QByteArray chunk);
    // The chunk that make() gives, made on that thread too.
    bool add(std::function<QByteArray()> make);
    // Waits for every chunk and writes it: false when any deflating or writing failed. More chunks
    // may follow.
    bool finish();

    qint64 packedSize() const { return m_packed; }
    qint64 size() const { return m_size; }
    quint32 crc() const { return m_crc; }

    // One chunk deflated on this thread; last: it ends the stream. Empty on a failure.
    static QByteArray deflate(QByteArrayView data, bool last);
    // The CRC of a followed by b (of bSize bytes).
    static quint32 combine(quint32 a, quint32 b, qint64 bSize);
    static quint32 crcOf(QByteArrayView data);

private:
    struct Packed {
        QByteArray data;
        quint32 crc = 0;
        qint64 size = 0;
    };
    bool writeFirst();

    QIODevice &m_out;
    QThreadPool &m_pool;
    std::deque<std::future<Packed>> m_pending;
    qint64 m_packed = 0;
    qint64 m_size = 0;
    quint32 m_crc = 0;
    bool m_failed = false;
};
