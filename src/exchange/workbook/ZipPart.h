#pragma once

#include <QByteArray>
#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One part of a zip, unpacked as it is read. It ends with an error instead of its data when the
// data is damaged (a wrong checksum, a broken stream) or unpacks to more than its limit: a part that
// claims a few kilobytes and unpacks to gigabytes is refused at its limit. Read ahead, a thread of
// its own unpacks the next few megabytes while the reader works on the last ones: a sheet of a
// million rows takes as long to unpack as to read.
class ZipPart : public QIODevice {
    Q_OBJECT
public:
    enum class Fault { None, Damaged, TooLarge };

    // zip: minizip's handle with this part opened as its current file.
    ZipPart(void *zip, qint64 limit, bool readAhead = false);
    ~ZipPart() override;

    bool isSequential() const override { return true; }
    // A sequential device is at its end when nothing is buffered, unless it says otherwise; readers
    // such as QXmlStreamReader stop there.
    bool atEnd() const override { return m_ended || m_fault != Fault::None; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (atEnd() ? 0 : 1 << 16); }
    void close() override;
    Fault fault() const { return m_fault; }
    // The unpacked bytes read from it so far.
    qint64 delivered() const { return m_delivered; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Unpacks up to size bytes into data: their number, 0 at the end, -1 on a fault (m_fault says).
    int unpack(char *data, unsigned size, Fault &fault);
    void readAhead();
    void finishPart();

    void *m_zip;
    qint64 m_limit;
    qint64 m_unpacked = 0;
    qint64 m_delivered = 0;
    bool m_ended = false;
    bool m_closed = false;
    Fault m_fault = Fault::None;

    // Read ahead: the chunks the thread has unpacked, and the one being read.
    bool m_ahead = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_chunks;
    bool m_done = false; // the thread has reached the end or a fault
    bool m_stop = false;
    Fault m_aheadFault = Fault::None;
    QByteArray m_current;
    qsizetype m_currentPos = 0;
};
