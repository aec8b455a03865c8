#include "ImportFile.h"

#include "WorkbookReader.h"

#include <QFile>

namespace ImportFile {

WorkbookImport::Result run(
    RecordImport &db, const QString &path, ImportProgress &progress, std::vector<ImportFailure> *failures)
{
    if (WorkbookReader::isZip(path))
        return WorkbookImport::run(db, path, progress, failures);
    QByteArray bytes;
    {
        // Closed before the import: its failed lines may be written under this very name.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    WorkbookImport::Result result;
    result.outcome = CsvImport::run(db, bytes, progress, failures);
    return result;
}

} // namespace ImportFile
