#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <vector>

class ZipPart;

// A zip file read through minizip, its bytes through QFile so that any name the system takes
// opens (minizip's own file functions take no Chinese names on Windows). One part is open at a time.
class ZipArchive {
public:
    explicit ZipArchive(const QString &path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // False when the file is no zip that minizip can read (not one, truncated, no directory).
    bool isOpen() const { return m_zip != nullptr; }
    bool contains(const QString &name);
    // The unpacked size the zip gives for the part (not checked against its data); 0 without it.
    qint64 size(const QString &name);
    // The part of that name (letter case aside), or nothing when there is none or it cannot be
    // opened. Unpacking stops with an error once it passes limit bytes.
    // readAhead: unpack on a thread of the part's own while it is read (for large parts).
    std::unique_ptr<ZipPart> open(
        const QString &name, qint64 maximumRatio, qint64 smallPart, qint64 maximumPart, bool readAhead = false);

    // A part as the zip stores it, packed: what copying it into another zip takes.
    struct StoredPart {
        QString name;
        QByteArray packed;
        int method = 0;
        int level = 0;
        quint32 crc = 0;
        qint64 size = 0; // unpacked
        quint32 dosDate = 0;
        quint16 internalAttributes = 0;
        quint32 externalAttributes = 0;
    };
    // Every part in the zip's order, none unpacked: false when one cannot be read or is packed to
    // more than maximumPart bytes.
    bool readStored(std::vector<StoredPart> &parts, qint64 maximumPart);

private:
    QFile m_file;
    void *m_zip = nullptr;
};
