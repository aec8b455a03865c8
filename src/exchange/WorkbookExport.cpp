/*
 * Writes records to a workbook by two paths that share the sheet name, the column styles and the
 * line break rule. One asks a row source for display texts and fills the cells row by row; the
 * other takes stored rows, decodes their GB18030 bytes and lets the writer call it for each row.
 * Either way the result is true only when the writer's finish succeeds after the rows.
 */
#include "WorkbookExport.h"

#include "CsvFormat.h"
#include "DateText.h"
#include "RecordRows.h"
#include "TextCodec.h"

#include <QFileInfo>

namespace {

constexpr int dateColumn = RecordFields::exportColumn(RecordFields::Date);

QString sheetName()
{
    return QStringLiteral("招聘信息");
}

std::vector<WorkbookWriter::Column> columns()
{
    std::vector<WorkbookWriter::Column> result;
    // The columns of an export line: a field's cells by its kind, the month and weekday text.
    for (int c = 0; c < RecordFields::ExportCount; ++c) {
        const RecordFields::Field field = RecordFields::exportField(c);
        WorkbookWriter::Style style = WorkbookWriter::Style::Text;
        // The month and weekday columns belong to no field and give Count, so that test must come
        // before kind() and holdsLineBreaks().
        if (field != RecordFields::Count && RecordFields::kind(field) == RecordFields::Kind::Date)
            style = WorkbookWriter::Style::Date;
        else if (field != RecordFields::Count && RecordFields::holdsLineBreaks(field))
            style = WorkbookWriter::Style::WrappedText;
        result.push_back({ RecordFields::exportCaption(c), style });
    }
    return result;
}

// A cell holds a line break as LF alone; the stored remark breaks its lines with CR LF.
QByteArray cellText(QByteArray utf8)
{
    // Only the pair CR LF is replaced; a CR standing alone stays in the text.
    if (utf8.contains('\r'))
        utf8.replace("\r\n", "\n");
    return utf8;
}

// GB18030 bytes as UTF-8; plain ASCII, as telephones are, needs no conversion.
QByteArray utf8Of(QByteArrayView gbk)
{
    // One byte from 0x80 on is enough to have the whole text decoded, since ASCII bytes mean the
    // same in both encodings.
    for (const char c : gbk) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return TextCodec::fromGbk(gbk.data(), gbk.size()).toUtf8();
    }
    return gbk.toByteArray();
}

}

namespace WorkbookExport {

bool isWorkbookName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

bool write(const QString &path, int rows, const ExportFile::RowSource &fill, int sheetRows)
{
    WorkbookWriter workbook(path, sheetName(), columns(), sheetRows);
    QString fields[CsvFormat::FieldCount];
    for (int row = 0; row < rows && workbook.isOpen(); ++row) {
        fill(row, fields);
        for (int c = 0; c < CsvFormat::FieldCount; ++c) {
            // The source gives the date as text, so it is parsed back here; a text that does not
            // parse goes into the cell as it stands.
            const QDate date = c == dateColumn ? DateText::parse(fields[c]) : QDate();
            if (date.isValid())
                workbook.setDate(c, date.year(), date.month(), date.day());
            else
                workbook.setText(c, cellText(fields[c].toUtf8()));
        }
        workbook.endRow();
    }
    return workbook.isOpen() && workbook.finish();
}

bool writeRows(const QString &path, const RecordRows &rows, int sheetRows)
{
    WorkbookWriter workbook(path, sheetName(), columns(), sheetRows);
    // Months and weekdays count from 1, so element 0 of both arrays stays empty and the numbers
    // index them directly.
    QByteArray months[13];
    for (int m = 1; m <= 12; ++m)
        months[m] = DateText::monthText(m).toUtf8();
    QByteArray weekdays[8];
    for (int d = 1; d <= 7; ++d)
        weekdays[d] = DateText::weekdayText(QDate(2024, 1, d)).toUtf8(); // 1 January 2024 was a Monday
    // On the writer's threads, several rows at once: the rows and these texts are only read.
    const bool written = workbook.writeRows(rows.size(), [&](int row, WorkbookWriter::RowCells &cells) {
        const qint32 packed = rows.packedDate(row);
        // A packed date is year, month and day in decimal: 20240315 gives 2024, 3 and 15. Zero
        // means no date, and the month, date and weekday cells are then not set.
        if (packed != 0) {
            const int y = packed / 10000;
            const int m = packed / 100 % 100;
            const int d = packed % 100;
            cells.setText(RecordFields::ExportMonth, months[m]);
            cells.setDate(dateColumn, y, m, d);
            cells.setText(RecordFields::ExportWeekday, weekdays[QDate(y, m, d).dayOfWeek()]);
        }
        // Stored fields go to their export columns by lookup, so the cells of a row are not set
        // from left to right.
        for (int f = 0; f < RecordRows::FieldCount; ++f) {
            const RecordFields::Field field = RecordRows::recordField(f);
            const QByteArray text = utf8Of(rows.fieldBytes(row, RecordRows::Field(f)));
            cells.setText(RecordFields::exportColumn(field), RecordFields::holdsLineBreaks(field) ? cellText(text) : text);
        }
    });
    // When writing the rows failed, finish is not called and the export reports false.
    return written && workbook.finish();
}

} // namespace WorkbookExport
