/*
 * Reads and writes name lists as GBK files: reading decodes the whole file for splitting into
 * names, writing goes through a part file that then replaces the old one.
 */
#include "LookupListFile.h"

#include "FileReplace.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>

namespace LookupListFile {

const std::vector<List> &lists()
{
    static const std::vector<List> all = {
        { QStringLiteral("主体"), "zt" },
        { QStringLiteral("邀约者"), "yys" },
        { QStringLiteral("面试人"), "msr" },
    };
    return all;
}

QString path(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".txt"));
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return TextCodec::fromGbk(file.readAll());
}

bool writeText(const QString &path, const QString &text)
{
    const QString part = FileReplace::createPart(path);
    if (part.isEmpty())
        return false;
    QFile file(part);
    const QByteArray bytes = TextCodec::toGbk(text);
    // A short write or failed flush has to count as failure, or the replace below would put an
    // incomplete list over the old one.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && FileReplace::flush(file);
    file.close();
    if (written && FileReplace::replace(part, path))
        return true;
    QFile::remove(part);
    return false;
}

QStringList names(const QString &text)
{
    // Skipping empty parts drops the piece after the final CR LF: "a\r\nb\r\n" gives a and b.
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace LookupListFile
