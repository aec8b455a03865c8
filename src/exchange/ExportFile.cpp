#include "ExportFile.h"

#include "CsvFormat.h"
#include "RecordRows.h"

#include "DateText.h"

#include <QSaveFile>
#include <QStringEncoder>

#include <cstdio>

namespace {

// Hands the lines to the file a megabyte at a time, or all that is left when always is set.
bool flush(QSaveFile &file, QByteArray &buffer, bool always)
{
    if (!always && buffer.size() < (1 << 20))
        return true;
    const bool ok = file.write(buffer) == buffer.size();
    buffer.resize(0);
    return ok;
}

// The file takes the chosen name only when every byte was written.
bool finish(QSaveFile &file, QByteArray &buffer, bool ok)
{
    if (!ok || !flush(file, buffer, true)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}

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
        ok = flush(file, buffer, false);
    }
    return finish(file, buffer, ok);
}

bool writeRows(const QString &path, const RecordRows &rows)
{
    // The rows hold their texts as GB18030 bytes already: they are written as they stand, and the
    // month, date and weekday texts are made from the stored date.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder gbk("GB18030");
    QByteArray months[13];
    for (int m = 1; m <= 12; ++m)
        months[m] = gbk.encode(DateText::monthText(m));
    QByteArray weekdays[8];
    for (int d = 1; d <= 7; ++d)
        weekdays[d] = gbk.encode(DateText::weekdayText(QDate(2024, 1, d))); // 1 January 2024 was a Monday

    QByteArray buffer = CsvFormat::headerLine();
    bool ok = true;
    char digits[16];
    for (int row = 0; row < rows.size() && ok; ++row) {
        const qint32 packed = rows.packedDate(row);
        if (packed != 0) {
            const int y = packed / 10000;
            const int m = packed / 100 % 100;
            const int d = packed % 100;
            buffer.append(months[m]);
            buffer.append(',');
            const int n = std::snprintf(digits, sizeof digits, "%d-%02d-%02d", y, m, d);
            buffer.append(digits, n);
            buffer.append(',');
            buffer.append(weekdays[QDate(y, m, d).dayOfWeek()]);
        } else {
            buffer.append(",,");
        }
        for (int f = 0; f < RecordRows::FieldCount; ++f) {
            buffer.append(',');
            CsvFormat::appendField(rows.fieldBytes(row, RecordRows::Field(f)), buffer, f == RecordRows::Bs);
        }
        buffer.append("\r\n", 2);
        ok = flush(file, buffer, false);
    }
    return finish(file, buffer, ok);
}

} // namespace ExportFile
