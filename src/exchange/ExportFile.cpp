#include "ExportFile.h"

#include "CsvFormat.h"
#include "RecordRows.h"

#include "DateText.h"
#include "FileReplace.h"
#include "TextCodec.h"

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

// Whether a four-byte GB18030 code stands among the bytes: one is a byte from 0x81 on, a digit, a
// byte from 0x81 on and a digit. Where these four bytes are not one code, the second is an ASCII
// digit of its own and a code begins at the third. Branch-free, so that the usual line costs little.
bool holdsFourByteCodes(const unsigned char *p, qsizetype size)
{
    const auto digit = [](unsigned char c) { return static_cast<unsigned char>(c - 0x30) < 10; };
    unsigned char seen = 0;
    for (qsizetype i = 0; i + 3 < size; ++i)
        seen |= (p[i] > 0x80) & digit(p[i + 1]) & (p[i + 2] > 0x80) & digit(p[i + 3]);
    return seen != 0;
}

// The four-byte GB18030 codes among the bytes of a line, which no GBK reader knows.
int fourByteCodes(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    if (!holdsFourByteCodes(p, size))
        return 0;
    int count = 0;
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            ++i;
        } else if (i + 1 < size && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
            ++count;
            i += 4;
        } else {
            i += 2;
        }
    }
    return count;
}

// Notes the line just written at lineStart of buffer, the file's line number line.
void noteOutside(OutsideGbk *outside, const QByteArray &buffer, qsizetype lineStart, int line,
    const std::function<QString()> &applicant)
{
    if (!outside)
        return;
    const int codes = fourByteCodes(buffer.constData() + lineStart, buffer.size() - lineStart);
    if (codes == 0)
        return;
    outside->characters += codes;
    if (++outside->records <= OutsideGbk::namedAtMost)
        outside->named.append(QStringLiteral("第") + QString::number(line) + QStringLiteral("行 ") + applicant());
}

// The file takes the chosen name only when every byte was written.
bool finish(QSaveFile &file, QByteArray &buffer, bool ok)
{
    if (!ok || !flush(file, buffer, true)) {
        file.cancelWriting();
        return false;
    }
    return FileReplace::commit(file);
}

}

namespace ExportFile {

bool write(const QString &path, int rows, const RowSource &fill, OutsideGbk *outside)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer = CsvFormat::headerLine();
    CsvFormat::LineWriter writer(CsvFormat::LineWriter::Breaks::AsSpaces);
    QString fields[CsvFormat::FieldCount];
    bool ok = true;
    for (int row = 0; row < rows && ok; ++row) {
        fill(row, fields);
        const qsizetype lineStart = buffer.size();
        writer.append(fields, buffer);
        noteOutside(outside, buffer, lineStart, row + 2,
            [&] { return fields[RecordFields::exportColumn(RecordFields::Applicant)]; });
        ok = flush(file, buffer, false);
    }
    return finish(file, buffer, ok);
}

bool writeRows(const QString &path, const RecordRows &rows, OutsideGbk *outside)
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
    CsvFormat::LineWriter writer(CsvFormat::LineWriter::Breaks::AsSpaces);
    bool ok = true;
    char digits[16];
    for (int row = 0; row < rows.size() && ok; ++row) {
        const qint32 packed = rows.packedDate(row);
        const int y = packed / 10000;
        const int m = packed / 100 % 100;
        const int d = packed % 100;
        const qsizetype lineStart = buffer.size();
        for (int c = 0; c < CsvFormat::FieldCount; ++c) {
            const RecordFields::Field field = RecordFields::exportField(c);
            if (field != RecordFields::Count && field != RecordFields::Date)
                writer.appendField(rows.fieldBytes(row, RecordRows::fieldOf(field)), buffer);
            else if (packed == 0) // no date: the three places stay empty
                writer.appendField(QByteArrayView(), buffer);
            else if (c == RecordFields::ExportMonth)
                writer.appendField(months[m], buffer);
            else if (c == RecordFields::ExportWeekday)
                writer.appendField(weekdays[QDate(y, m, d).dayOfWeek()], buffer);
            else
                writer.appendField(QByteArrayView(digits, std::snprintf(digits, sizeof digits, "%d-%02d-%02d", y, m, d)), buffer);
        }
        writer.endLine(buffer);
        noteOutside(outside, buffer, lineStart, row + 2, [&] {
            const QByteArrayView applicant = rows.fieldBytes(row, RecordRows::fieldOf(RecordFields::Applicant));
            return TextCodec::fromGbk(applicant.data(), applicant.size());
        });
        ok = flush(file, buffer, false);
    }
    return finish(file, buffer, ok);
}

} // namespace ExportFile
