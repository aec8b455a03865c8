#include "WorkbookImport.h"

#include "CsvFormat.h"
#include "WorkbookReader.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int remarkColumn = RecordFields::exportColumn(RecordFields::Remark);

QString refusalOf(WorkbookReader::Status status)
{
    switch (status) {
    case WorkbookReader::Status::NotAWorkbook:
        return QStringLiteral("这个文件是压缩文件，但不是Excel工作簿（.xlsx），无法导入。");
    case WorkbookReader::Status::Damaged:
        return QStringLiteral("这个工作簿已损坏或不完整，无法导入。");
    case WorkbookReader::Status::TooLarge:
        return QStringLiteral("这个工作簿解压后的数据大得异常（可能是恶意文件），已拒绝导入。");
    case WorkbookReader::Status::Ok:
        break;
    }
    return QString();
}

int lineBreaks(const QByteArray &bytes, qsizetype from)
{
    return int(std::count(bytes.cbegin() + from, bytes.cend(), '\n'));
}

}

namespace WorkbookImport {

Result run(RecordImport &db, const QString &path, ImportProgress &progress, std::vector<ImportFailure> *failures)
{
    Result result;
    WorkbookReader workbook(path);
    if (workbook.status() != WorkbookReader::Status::Ok) {
        result.refusal = refusalOf(workbook.status());
        return result;
    }
    const QStringList header = CsvFormat::headerText().split(QLatin1Char(','));
    const int columns = int(header.size());

    // The rows as the lines of an export file; where each begins in it and in its sheet.
    QByteArray lines = CsvFormat::headerLine();
    std::vector<int> lineOfRow; // the file's line (the header is 1) at which each row's line begins
    std::vector<int> sheetRow;
    int line = 2;
    bool found = false;
    bool stopped = false;
    CsvFormat::LineWriter writer;
    QString fields[CsvFormat::FieldCount];
    // The sheets are unpacked and read before any row is imported: the window shows how far.
    progress.unpackTotal = std::max<qint64>(1, workbook.sheetsSize());
    for (int s = 0; s < workbook.sheetCount() && !stopped; ++s) {
        bool first = true;
        bool ours = false;
        const WorkbookReader::Status status = workbook.readSheet(s, columns, [&](int row, std::vector<QString> &cells) {
            if (first) {
                first = false;
                ours = std::equal(cells.begin(), cells.end(), header.begin());
                return ours;
            }
            if (progress.stop) {
                stopped = true;
                sheetRow.push_back(row);
                return false;
            }
            for (int c = 0; c < columns; ++c)
                fields[c] = std::move(cells[size_t(c)]);
            // A cell breaks its lines with LF alone; a stored remark with CR LF.
            QString &remark = fields[remarkColumn];
            if (remark.contains(QLatin1Char('\n'))) {
                remark.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                remark.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            }
            if ((row & 1023) == 0)
                progress.unpackDone = workbook.sheetBytesRead();
            const qsizetype start = lines.size();
            writer.append(fields, lines);
            lineOfRow.push_back(line);
            sheetRow.push_back(row);
            line += lineBreaks(lines, start);
            return true;
        });
        if (status != WorkbookReader::Status::Ok) {
            result.refusal = refusalOf(status);
            return result;
        }
        found = found || ours;
    }
    progress.unpackDone = progress.unpackTotal.load();
    if (!found)
        return result;
    if (stopped) {
        // Stopped before any row was taken.
        progress.stoppedAtLine = sheetRow.empty() ? 2 : sheetRow.front();
        result.outcome = CsvImport::Outcome::Stopped;
        return result;
    }

    std::vector<ImportFailure> lineFailures;
    result.outcome = CsvImport::run(db, lines, progress, failures ? &lineFailures : nullptr);
    // The import says the line of the text it read; the user looks for the sheet's row.
    const auto sheetRowOf = [&](int textLine) {
        if (sheetRow.empty())
            return textLine;
        if (textLine >= line)
            return sheetRow.back() + 1;
        const auto at = std::upper_bound(lineOfRow.begin(), lineOfRow.end(), textLine);
        return at == lineOfRow.begin() ? sheetRow.front() : sheetRow[size_t(at - lineOfRow.begin()) - 1];
    };
    if (progress.stoppedAtLine > 0)
        progress.stoppedAtLine = sheetRowOf(progress.stoppedAtLine);
    for (ImportFailure &failure : lineFailures) {
        failure.line = sheetRowOf(failure.line);
        failures->push_back(std::move(failure));
    }
    return result;
}

} // namespace WorkbookImport
