#pragma once

#include <QtGlobal>

// Makes every write of this process that goes past the given size of a file fail, as it would on a
// full disk, while it lives. isActive() is false where the system has no such limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    quint64 m_oldLimit = 0;
    void (*m_oldHandler)(int) = nullptr;
};
