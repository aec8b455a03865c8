#pragma once

#include "ZipArchive.h"

#include <QFile>
#include <QString>

// A zip written through minizip into a file of any name (through QFile, as ZipArchive reads),
// each part handed to it packed already: parts copied from another zip as they are stored, and
// parts deflated elsewhere (as raw deflate data) in pieces. Parts of 4 GB and more are written with
// the zip64 extension.
class ZipOutput {
public:
    // Creates the file, or empties it.
    explicit ZipOutput(const QString &path);
    ~ZipOutput();
    ZipOutput(const ZipOutput &) = delete;
    ZipOutput &operator=(const ZipOutput &) = delete;

    bool isOpen() const { return m_zip != nullptr && !m_failed; }

    bool addStored(const ZipArchive::StoredPart &part);
    // A part whose deflated data follows in pieces; its date and attributes as like's.
    bool beginDeflated(const QString &name, const ZipArchive::StoredPart &like, qint64 size);
    bool write(const char *data, qint64 size);
    // size and crc: of the unpacked data.
    bool endDeflated(qint64 size, quint32 crc);

    // Writes the zip's directory and brings the file to the disk: false when any of it failed.
    bool close();

private:
    bool begin(const ZipArchive::StoredPart &part, int method, int level, bool zip64);

    QFile m_file;
    void *m_zip = nullptr;
    bool m_failed = false;
};
