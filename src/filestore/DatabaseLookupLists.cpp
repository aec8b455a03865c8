// The lookup lists of the single-user file: the GBK text files beside it.
#include "Database.h"
#include "FileReplace.h"
#include "LookupListFile.h"
#include "TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>

QString Database::lookupListPath(const QString &name)
{
    QMutexLocker<FairLock> locker(&m_mutex);
    return LookupListFile::path(m_folder, name);
}

StoreResult<QString> Database::lookupListText(const QString &name)
{
    return LookupListFile::readText(lookupListPath(name));
}

StoreResult<> Database::saveLookupList(const QString &name, const QString &text)
{
    const QString path = lookupListPath(name);
    const QByteArray bytes = TextCodec::toGbk(text);
    // A read-only list stays as it is, although the folder would let a new file take its place.
    const QFileInfo existing(path);
    QSaveFile file(path);
    if ((existing.exists() && !existing.isWritable()) || !file.open(QIODevice::WriteOnly)
        || file.write(bytes) != bytes.size() || !FileReplace::commit(file))
        return StoreResult<>::failed(StoreFault::Io, path);
    return Done();
}
