#include "WorkbookWriter.h"

#include "FileReplace.h"
#include "NarrowPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>

namespace {

// Column widths in the spreadsheet's units (about one Latin letter): a Chinese character takes two.
constexpr double minimumWidth = 6;
constexpr double maximumWidth = 60;

// The width a line of UTF-8 text takes: a byte below 0x80 one unit, a character of three or four
// bytes (Chinese, and beyond) two.
int displayWidth(const char *text, qsizetype size)
{
    int widest = 0;
    int width = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0;
        } else if (c < 0x80) {
            ++width;
        } else if (c >= 0xE0) {
            width += 2;
        } else if (c >= 0xC0) {
            ++width;
        }
    }
    return std::max(widest, width);
}

}

struct WorkbookWriter::Private {
    QString path;
    QString part; // the file written, beside path under a name of plain letters
    QByteArray narrowPart;
    QByteArray narrowFolder;
    QString sheetName;
    std::vector<Column> columns;
    int sheetRows = SheetRows;
    lxw_workbook *workbook = nullptr;
    std::vector<lxw_worksheet *> sheets;
    std::vector<int> sheetLastRows;
    lxw_format *header = nullptr;
    lxw_format *text = nullptr;
    lxw_format *wrapped = nullptr;
    lxw_format *date = nullptr;
    std::vector<int> widths;
    int row = 0; // the row under way in the last sheet, below the header
    int rowLines = 1; // the most lines a wrapped cell of the row holds
    bool failed = false;

    void beginSheet();
    // The sheet that takes the row under way: a full sheet is followed by a new one once a row
    // goes beyond it, so that a full last sheet has no empty one after it.
    lxw_worksheet *sheet()
    {
        if (row >= sheetRows)
            beginSheet();
        return sheets.back();
    }
    lxw_format *formatOf(int column) const
    {
        switch (columns[size_t(column)].style) {
        case Style::WrappedText:
            return wrapped;
        case Style::Date:
            return date;
        case Style::Text:
            break;
        }
        return text;
    }
    void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            failed = true;
    }
    void discard()
    {
        if (!part.isEmpty())
            QFile::remove(part);
    }
};

void WorkbookWriter::Private::beginSheet()
{
    const QString name = sheets.empty() ? sheetName : sheetName + QString::number(sheets.size() + 1);
    lxw_worksheet *added = workbook_add_worksheet(workbook, name.toUtf8().constData());
    if (!added) {
        failed = true;
        return;
    }
    sheets.push_back(added);
    sheetLastRows.push_back(0);
    for (size_t c = 0; c < columns.size(); ++c)
        check(worksheet_write_string(added, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), header));
    // The header stays in sight while the rows scroll.
    worksheet_freeze_panes(added, 1, 0);
    row = 0;
}

WorkbookWriter::WorkbookWriter(
    const QString &path, const QString &sheetName, std::vector<Column> columns, int sheetRows)
    : d(std::make_unique<Private>())
{
    d->path = path;
    d->sheetName = sheetName;
    d->columns = std::move(columns);
    d->sheetRows = std::max(1, std::min(sheetRows, SheetRows));
    d->widths.assign(d->columns.size(), 0);
    for (size_t c = 0; c < d->columns.size(); ++c)
        d->widths[c] = displayWidth(d->columns[c].caption.toUtf8().constData(), d->columns[c].caption.toUtf8().size())
            + 3; // the autofilter's button
    // The library opens its files with the C library, which on Windows takes no Chinese names: it
    // writes to a file of a plain name beside the chosen one, in a folder named as fopen takes it.
    const QString folder = QFileInfo(path).absolutePath();
    d->part = FileReplace::createPart(QDir(folder).filePath(QStringLiteral("export.xlsx")));
    if (d->part.isEmpty())
        return;
    d->narrowPart = NarrowPath::of(d->part);
    d->narrowFolder = NarrowPath::of(folder);
    if (d->narrowPart.isEmpty() || d->narrowFolder.isEmpty())
        return;
    lxw_workbook_options options {};
    // Each row goes to a temporary file as it is ended, so memory does not grow with the rows.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->narrowFolder.data();
    d->workbook = workbook_new_opt(d->narrowPart.constData(), &options);
    if (!d->workbook)
        return;
    d->header = workbook_add_format(d->workbook);
    format_set_bold(d->header);
    // "@": a spreadsheet keeps what is typed into these cells later as text too.
    d->text = workbook_add_format(d->workbook);
    format_set_num_format(d->text, "@");
    // Every cell at the top of its row, beside the first line of a remark of several.
    format_set_align(d->text, LXW_ALIGN_VERTICAL_TOP);
    d->wrapped = workbook_add_format(d->workbook);
    format_set_num_format(d->wrapped, "@");
    format_set_text_wrap(d->wrapped);
    format_set_align(d->wrapped, LXW_ALIGN_VERTICAL_TOP);
    d->date = workbook_add_format(d->workbook);
    format_set_num_format(d->date, "yyyy-mm-dd");
    format_set_align(d->date, LXW_ALIGN_VERTICAL_TOP);
    d->beginSheet();
}

WorkbookWriter::~WorkbookWriter()
{
    if (d->workbook) {
        // Closing is the only way to free the library's workbook; the file it writes is removed.
        workbook_close(d->workbook);
        d->workbook = nullptr;
    }
    d->discard();
}

bool WorkbookWriter::isOpen() const
{
    return d->workbook && !d->failed;
}

void WorkbookWriter::setText(int column, const QByteArray &utf8)
{
    if (!isOpen() || utf8.isEmpty())
        return;
    int &width = d->widths[size_t(column)];
    width = std::max(width, displayWidth(utf8.constData(), utf8.size()));
    if (d->columns[size_t(column)].style == Style::WrappedText)
        d->rowLines = std::max(d->rowLines, int(utf8.count('\n')) + 1);
    lxw_worksheet *sheet = d->sheet(); // first: it may begin a new sheet
    d->check(
        worksheet_write_string(sheet, lxw_row_t(d->row + 1), lxw_col_t(column), utf8.constData(), d->formatOf(column)));
}

void WorkbookWriter::setText(int column, const QString &text)
{
    setText(column, text.toUtf8());
}

void WorkbookWriter::setDate(int column, int year, int month, int day)
{
    if (!isOpen())
        return;
    lxw_datetime when {};
    when.year = year;
    when.month = month;
    when.day = day;
    int &width = d->widths[size_t(column)];
    width = std::max(width, 11);
    lxw_worksheet *sheet = d->sheet();
    d->check(worksheet_write_datetime(sheet, lxw_row_t(d->row + 1), lxw_col_t(column), &when, d->date));
}

bool WorkbookWriter::endRow()
{
    if (!isOpen())
        return false;
    lxw_worksheet *sheet = d->sheet();
    // Spreadsheets do not all make a row tall enough for the lines of its wrapped cells.
    if (d->rowLines > 1)
        d->check(worksheet_set_row(sheet, lxw_row_t(d->row + 1), 15.0 * std::min(d->rowLines, 20), nullptr));
    d->rowLines = 1;
    d->sheetLastRows.back() = d->row + 1;
    ++d->row;
    return isOpen();
}

bool WorkbookWriter::finish()
{
    if (!d->workbook)
        return false;
    const lxw_col_t last = lxw_col_t(d->columns.size() - 1);
    for (size_t s = 0; s < d->sheets.size(); ++s) {
        lxw_worksheet *sheet = d->sheets[s];
        for (size_t c = 0; c < d->columns.size(); ++c) {
            const double width = std::clamp(double(d->widths[c]) + 1, minimumWidth, maximumWidth);
            d->check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, d->formatOf(int(c))));
        }
        d->check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(d->sheetLastRows[s]), last));
    }
    const lxw_error closed = workbook_close(d->workbook);
    d->workbook = nullptr;
    if (closed != LXW_NO_ERROR || d->failed) {
        d->discard();
        return false;
    }
    if (!FileReplace::flush(d->part) || !FileReplace::replace(d->part, d->path)) {
        d->discard();
        return false;
    }
    d->part.clear();
    return true;
}
