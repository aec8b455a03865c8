/*
 * Takes away the write bits, tries an actual write access, and turns to the immutable flag only if
 * that access still succeeds. A last try decides whether the protection counts as active, and the
 * destructor restores the saved permissions.
 */
#include "WriteProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

WriteProtection::WriteProtection(const QString &path)
    : m_path(path)
    , m_folder(QFileInfo(path).isDir())
    , m_permissions(QFile::permissions(path))
{
    const QFileDevice::Permissions writeBits
        = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QFile::setPermissions(path, m_permissions & ~writeBits);
    if (isWritable())
        m_immutable = setImmutable(true);
    m_active = !isWritable();
}

WriteProtection::~WriteProtection()
{
    // The flag must go first: Linux refuses permission changes on an immutable file.
    if (m_immutable)
        setImmutable(false);
    QFile::setPermissions(m_path, m_permissions);
}

bool WriteProtection::isWritable() const
{
    if (m_folder) {
        // Creating an entry is what a folder's write permission governs; the probe removes itself
        // when it goes out of scope.
        QTemporaryFile probe(QDir(m_path).filePath(QStringLiteral("probe.XXXXXX")));
        return probe.open();
    }
    // Opening for appending writes nothing.
    QFile file(m_path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool WriteProtection::setImmutable(bool on)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Changes this one bit and keeps the other flags just read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    Q_UNUSED(on);
    return false;
#endif
}
