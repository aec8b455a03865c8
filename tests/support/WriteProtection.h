#pragma once

#include <QFileDevice>
#include <QString>

// Makes a file or a folder unwritable for this process while it lives, and writable again after.
// Write bits alone do not stop root, who runs the tests on the build machines; where they do not,
// the file system's immutable flag is set as well. isActive() tells whether the path really cannot
// be written: a test that needs it skips where neither works.
class WriteProtection {
public:
    explicit WriteProtection(const QString &path);
    ~WriteProtection();
    WriteProtection(const WriteProtection &) = delete;
    WriteProtection &operator=(const WriteProtection &) = delete;

    bool isActive() const { return m_active; }

private:
    bool isWritable() const;
    bool setImmutable(bool on);

    QString m_path;
    bool m_folder = false;
    QFileDevice::Permissions m_permissions;
    bool m_immutable = false;
    bool m_active = false;
};
