#pragma once

#include <QIODevice>

// One part of a zip, unpacked as it is read. It ends with an error instead of its data when the
// data is damaged (a wrong checksum, a broken stream) or unpacks to more than its limit: a part that
// claims a few kilobytes and unpacks to gigabytes is refused at its limit.
class ZipPart : public QIODevice {
    Q_OBJECT
public:
    enum class Fault { None, Damaged, TooLarge };

    // zip: minizip's handle with this part opened as its current file.
    ZipPart(void *zip, qint64 limit);
    ~ZipPart() override;

    bool isSequential() const override { return true; }
    // A sequential device is at its end when nothing is buffered, unless it says otherwise; readers
    // such as QXmlStreamReader stop there.
    bool atEnd() const override { return m_ended || m_fault != Fault::None; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (atEnd() ? 0 : 1 << 16); }
    void close() override;
    Fault fault() const { return m_fault; }
    qint64 unpacked() const { return m_unpacked; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void finishPart();

    void *m_zip;
    qint64 m_limit;
    qint64 m_unpacked = 0;
    bool m_ended = false;
    bool m_closed = false;
    Fault m_fault = Fault::None;
};
