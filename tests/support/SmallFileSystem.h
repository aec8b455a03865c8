#pragma once

#include <QString>
#include <QTemporaryDir>

// A file system of its own of a few megabytes (a tmpfs mounted over a temporary folder) while it
// lives, so that a test meets a disk that is really full rather than a limit of its process.
// isActive() is false where the test may not mount one (not root, no tmpfs, not Linux).
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isActive() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Fills the file system, with a file of its own at its top, until at most room bytes are free.
    bool fill(qint64 room);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
