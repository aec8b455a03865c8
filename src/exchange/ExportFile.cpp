#include "ExportFile.h"

#include "CsvFormat.h"
#include "RecordRows.h"

#include <QSaveFile>

namespace ExportFile {

bool write(const QString &path, int rows, const RowSource &fill)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer = CsvFormat::headerLine();
    CsvFormat::LineWriter writer;
    QString fields[CsvFormat::FieldCount];
    bool ok = true;
    for (int row = 0; row < rows && ok; ++row) {
        fill(row, fields);
        fields[9] = CsvFormat::remarkField(fields[9]);
        writer.append(fields, buffer);
        if (buffer.size() >= (1 << 20)) {
            ok = file.write(buffer) == buffer.size();
            buffer.resize(0);
        }
    }
    ok = ok && file.write(buffer) == buffer.size();
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeRows(const QString &path, const RecordRows &rows)
{
    return write(path, rows.size(), [&rows](int row, QString(&fields)[CsvFormat::FieldCount]) {
        for (int c = 0; c < CsvFormat::FieldCount; ++c)
            fields[c] = rows.cellText(row, c + 1);
    });
}

} // namespace ExportFile
