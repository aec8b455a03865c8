/*
 * Names the file for an import's rejected lines and fills it as CSV text, gathered in a buffer and
 * handed to a QSaveFile whose commit is the last step.
 */
#include "FailedLinesFile.h"

#include "CsvFormat.h"
#include "FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace FailedLinesFile {

QString pathFor(const QString &imported)
{
    const QFileInfo info(imported);
    const QString suffix = QStringLiteral("_未导入");
    // Only the last suffix goes: a.b.xlsx gives a.b_未导入.csv.
    QString base = info.completeBaseName();
    if (!base.endsWith(suffix))
        base += suffix;
    return info.dir().filePath(base + QStringLiteral(".csv"));
}

bool write(const QString &path, const std::vector<ImportFailure> &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer = CsvFormat::headerLine(true);
    QStringList fields;
    bool ok = true;
    for (const ImportFailure &line : lines) {
        fields = line.fields.mid(0, CsvFormat::FieldCount);
        // A line of three fields gets eight empty ones, so that its reason still stands in the
        // twelfth column.
        while (fields.size() < CsvFormat::FieldCount)
            fields.append(QString());
        fields.append(ImportFailure::reasonText(line.fault));
        CsvFormat::appendLine(fields, buffer);
        if (buffer.size() >= (1 << 20)) {
            // After one failed write ok stays false, and no later block is written.
            ok = ok && file.write(buffer) == buffer.size();
            buffer.resize(0);
        }
    }
    ok = ok && file.write(buffer) == buffer.size();
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return FileReplace::commit(file);
}

} // namespace FailedLinesFile
