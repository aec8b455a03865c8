#include "ImportFile.h"

#include "WorkbookReader.h"

#include <QFile>

namespace ImportFile {

WorkbookImport::Result run(RecordImport &db, const QString &path, ImportProgress &progress)
{
    if (WorkbookReader::isZip(path))
        return WorkbookImport::run(db, path, progress);
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    WorkbookImport::Result result;
    result.outcome = CsvImport::run(db, bytes, progress);
    return result;
}

} // namespace ImportFile
