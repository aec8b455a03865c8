#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A spreadsheet workbook (.xlsx) written one row after another, in memory that does not grow with
// the rows: the header row bold and frozen with an autofilter over it, column widths that fit the
// longest text, text cells that a spreadsheet never turns into numbers, dates as date cells. A sheet
// that is full continues on a new one with the header repeated. Rows handed to writeRows are made
// and packed on a few threads at once. The file appears under its name only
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

    // The cells of one row. Text is UTF-8; a line break is LF. Cells not set stay empty.
    class RowCells {
    public:
        void setText(int column, QByteArrayView utf8);
        void setDate(int column, int year, int month, int day);

    private:
        friend class WorkbookWriter;
        RowCells(const std::vector<Column> &columns, const std::vector<int> &styles);
        // Appends the row's XML, if it has a cell, and begins the next one.
        void end(QByteArray &out);

        const std::vector<Column> &m_columns;
        const std::vector<int> &m_styles;
        std::vector<int> m_widths;
        QByteArray m_cells; // each cell at the place m_spans says
        std::vector<std::pair<qsizetype, qsizetype>> m_spans;
        int m_row = 0; // the sheet's row number
        int m_lines = 1; // the most lines a wrapped cell of the row holds
    };
    // fill(row, cells) sets the cells of the rows 0 to count - 1, which follow the rows already
    // written; it is called on several threads at once, for different rows. Returns once every
    // row is made; false when the workbook could not take them.
    using RowSource = std::function<void(int row, RowCells &cells)>;
    bool writeRows(int count, const RowSource &fill);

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
