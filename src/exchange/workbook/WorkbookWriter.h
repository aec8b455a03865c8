#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

// A spreadsheet workbook (.xlsx) written one row after another, in memory that does not grow with
// the rows: the header row bold and frozen with an autofilter over it, column widths that fit the
// longest text, text cells that a spreadsheet never turns into numbers, dates as date cells. A sheet
// that is full continues on a new one with the header repeated. The file appears under its name only
// when it is complete; a failed write leaves a file of that name as it was.
class WorkbookWriter {
public:
    enum class Style { Text, WrappedText, Date };
    struct Column {
        QString caption;
        Style style = Style::Text;
    };

    // The rows a sheet holds below its header: a sheet has 1,048,576 rows.
    static constexpr int SheetRows = 1048576 - 1;

    // sheetName names the first sheet; later ones add their number to it ("名单2").
    WorkbookWriter(
        const QString &path, const QString &sheetName, std::vector<Column> columns, int sheetRows = SheetRows);
    // Without finish() nothing takes the path.
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    bool isOpen() const;

    // Cells of the row under way; cells not set stay empty. Text is UTF-8; a line break is LF.
    void setText(int column, const QByteArray &utf8);
    void setText(int column, const QString &text);
    void setDate(int column, int year, int month, int day);
    // Ends the row; false when the workbook could not take it.
    bool endRow();

    // Writes the file and gives it its name; false when any of it failed.
    bool finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
