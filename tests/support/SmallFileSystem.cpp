/*
 * Mounts a tmpfs of the given size over a temporary folder, which takes Linux and root, and fills
 * it on request; otherwise m_mounted stays false and fill() returns false.
 */
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
#ifdef Q_OS_LINUX
    if (!m_dir.isValid() || geteuid() != 0)
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
        == 0;
#else
    Q_UNUSED(bytes);
#endif
}

SmallFileSystem::~SmallFileSystem()
{
#ifdef Q_OS_LINUX
    // Unmounted before m_dir, destroyed after this body, removes its folder; MNT_DETACH works even
    // with files still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}

bool SmallFileSystem::fill(qint64 room)
{
#ifdef Q_OS_LINUX
    if (!m_mounted)
        return false;
    struct statvfs stats { };
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &stats) != 0)
        return false;
    const qint64 free = qint64(stats.f_bavail) * qint64(stats.f_frsize);
    if (free <= room)
        return true;
    QFile filler(QDir(m_dir.path()).filePath(QStringLiteral("filler")));
    // Appending keeps an earlier call's filler, whose truncation would free its space again.
    if (!filler.open(QIODevice::Append))
        return false;
    const QByteArray block(int(free - room), 'x');
    filler.write(block);
    filler.close();
    // The space left decides, not the write's result, with one block of tolerance: room 10000 and
    // blocks of 4096 allow 14096.
    return ::statvfs(QFile::encodeName(m_dir.path()).constData(), &stats) == 0
        && qint64(stats.f_bavail) * qint64(stats.f_frsize) <= room + qint64(stats.f_frsize);
#else
    Q_UNUSED(room);
    return false;
#endif
}
