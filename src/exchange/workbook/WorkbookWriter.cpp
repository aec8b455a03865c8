#include "WorkbookWriter.h"

#include "DeflateChunks.h"
#include "FileReplace.h"
#include "NarrowPath.h"
#include "SheetXml.h"
#include "ZipArchive.h"
#include "ZipOutput.h"
#include "ZipPart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

#include <xlsxwriter.h>

#include <algorithm>
#include <mutex>

namespace {

// Column widths in the spreadsheet's units (about one Latin letter): a Chinese character takes two.
constexpr double minimumWidth = 6;
constexpr double maximumWidth = 60;
// The rows' XML is deflated in chunks of about this size; writeRows hands out rows in runs that
// make about as much.
constexpr qsizetype chunkSize = 1 << 20;
constexpr int rowsPerRun = 2048;
// A frame's parts are a few kilobytes each.
constexpr qint64 framePart = qint64(16) << 20;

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

QString worksheetPart(int sheet)
{
    return QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet + 1);
}

// The workbook libxlsxwriter writes: its parts as stored, and the XML of its worksheets.
struct Frame {
    std::vector<ZipArchive::StoredPart> parts;
    std::vector<QByteArray> sheets;
    bool ok = false;
};

}

// The workbook is written in two steps. libxlsxwriter writes its frame: the workbook, styles and
// every sheet with its header, columns, frozen pane and autofilter, and a row of one cell of each
// column at the place of the sheet's last row (its dimension and autofilter reach that far, and its
// cells say the style index of each column). The rows themselves are made here in the forms that
// libxlsxwriter writes, deflated in chunks on a few threads into a temporary file as they come:
// libxlsxwriter packs at a slow level on one thread. The finished file is the frame's parts copied
// as they are packed, each sheet's rows set between its header row and the end of its rows.
struct WorkbookWriter::Private {
    struct Sheet {
        int lastRow = 0; // the last row of data, below the header; 0 for none
        qint64 offset = 0; // where its deflated rows begin in rowsFile
        qint64 packed = 0;
        qint64 size = 0;
        quint32 crc = 0;
    };

    QString path;
    QString part; // the file written, beside path
    QString sheetName;
    std::vector<Column> columns;
    int sheetRows = SheetRows;
    std::vector<int> widths; // of every row made so far, but those of `serial`
    std::mutex widthsMutex;
    std::vector<int> styles; // each column's style index, as libxlsxwriter gives it
    std::unique_ptr<RowCells> serial; // the row under way through setText and endRow
    QThreadPool pool;
    std::unique_ptr<QTemporaryFile> rowsFile;
    std::vector<Sheet> sheets;
    std::unique_ptr<DeflateChunks> stream; // the last sheet's rows
    QByteArray chunk; // rows not yet handed to the stream
    int row = 0; // the row under way in the last sheet, below the header
    bool open = false;
    bool failed = false;

    // A full sheet is followed by a new one once a row goes beyond it, so that a full last sheet
    // has no empty one after it.
    void needSheet()
    {
        if (row >= sheetRows)
            beginSheet();
    }
    void addWidths(const std::vector<int> &more)
    {
        const std::lock_guard<std::mutex> lock(widthsMutex);
        for (size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c], more[c]);
    }
    void beginSheet();
    bool endSheet();
    bool handChunk()
    {
        const bool ok = stream->add(std::move(chunk));
        chunk = QByteArray();
        chunk.reserve(chunkSize + (chunkSize >> 3));
        return ok;
    }
    Frame writeFrame(const std::vector<int> &lastRows) const;
    bool frameIn(const QString &folder, const QString &file, const std::vector<int> &lastRows) const;
    bool assemble(const Frame &frame);
    void discard()
    {
        if (!part.isEmpty())
            QFile::remove(part);
    }
};

void WorkbookWriter::Private::beginSheet()
{
    if (!sheets.empty() && !endSheet()) {
        failed = true;
        return;
    }
    Sheet sheet;
    sheet.offset = rowsFile->pos();
    sheets.push_back(sheet);
    stream = std::make_unique<DeflateChunks>(*rowsFile, pool);
    row = 0;
}

bool WorkbookWriter::Private::endSheet()
{
    const bool handed = chunk.isEmpty() || handChunk();
    const bool finished = stream->finish();
    Sheet &sheet = sheets.back();
    sheet.packed = stream->packedSize();
    sheet.size = stream->size();
    sheet.crc = stream->crc();
    return handed && finished;
}

bool WorkbookWriter::Private::frameIn(const QString &folder, const QString &file, const std::vector<int> &lastRows) const
{
    // The library opens its files with the C library, which on Windows takes no Chinese names: a
    // file of a plain name in a folder named as fopen takes it.
    const QByteArray narrowFolder = NarrowPath::of(folder);
    const QByteArray narrowFile = NarrowPath::of(file);
    if (narrowFolder.isEmpty() || narrowFile.isEmpty())
        return false;
    lxw_workbook_options options {};
    // Its rows as it writes them in constant memory, the forms the rows written here take.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(narrowFolder.constData());
    lxw_workbook *workbook = workbook_new_opt(narrowFile.constData(), &options);
    if (!workbook)
        return false;
    bool ok = true;
    const auto check = [&ok](lxw_error error) { ok = ok && error == LXW_NO_ERROR; };
    lxw_format *header = workbook_add_format(workbook);
    format_set_bold(header);
    // "@": a spreadsheet keeps what is typed into these cells later as text too.
    lxw_format *text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    // Every cell at the top of its row, beside the first line of a remark of several.
    format_set_align(text, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *wrapped = workbook_add_format(workbook);
    format_set_num_format(wrapped, "@");
    format_set_text_wrap(wrapped);
    format_set_align(wrapped, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    format_set_align(date, LXW_ALIGN_VERTICAL_TOP);
    const auto formatOf = [&](size_t column) {
        switch (columns[column].style) {
        case Style::WrappedText:
            return wrapped;
        case Style::Date:
            return date;
        case Style::Text:
            break;
        }
        return text;
    };
    const lxw_col_t last = lxw_col_t(columns.size() - 1);
    for (size_t s = 0; s < lastRows.size() && ok; ++s) {
        const QString name = s == 0 ? sheetName : sheetName + QString::number(s + 1);
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
        if (!sheet) {
            ok = false;
            break;
        }
        for (size_t c = 0; c < columns.size(); ++c)
            check(worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), header));
        // The header stays in sight while the rows scroll.
        worksheet_freeze_panes(sheet, 1, 0);
        for (size_t c = 0; c < columns.size(); ++c) {
            const double width = std::clamp(double(widths[c]) + 1, minimumWidth, maximumWidth);
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, formatOf(c)));
        }
        const auto lastRow = lxw_row_t(lastRows[s]);
        check(worksheet_autofilter(sheet, 0, 0, lastRow, last));
        if (lastRow > 0) {
            for (size_t c = 0; c < columns.size(); ++c)
                check(worksheet_write_string(sheet, lastRow, lxw_col_t(c), "x", formatOf(c)));
        }
    }
    // Closing is also the only way to free the library's workbook.
    return workbook_close(workbook) == LXW_NO_ERROR && ok;
}

Frame WorkbookWriter::Private::writeFrame(const std::vector<int> &lastRows) const
{
    Frame frame;
    // Beside the chosen file; where that folder has no name fopen takes (a Windows volume without
    // short names), in the system's temporary folder.
    for (const QString &folder : { QFileInfo(path).absolutePath(), QDir::tempPath() }) {
        const QString file = FileReplace::createPart(QDir(folder).filePath(QStringLiteral("export.xlsx")));
        if (file.isEmpty())
            continue;
        if (frameIn(folder, file, lastRows)) {
            ZipArchive zip(file);
            frame.ok = zip.readStored(frame.parts, framePart);
            for (size_t s = 0; s < lastRows.size() && frame.ok; ++s) {
                std::unique_ptr<ZipPart> sheet = zip.open(worksheetPart(int(s)), 1000, framePart, framePart);
                frame.sheets.push_back(sheet ? sheet->readAll() : QByteArray());
                frame.ok = sheet && sheet->fault() == ZipPart::Fault::None && !frame.sheets.back().isEmpty();
            }
        }
        QFile::remove(file);
        if (frame.ok)
            break;
        frame = Frame();
    }
    return frame;
}

bool WorkbookWriter::Private::assemble(const Frame &frame)
{
    ZipOutput zip(part);
    for (const ZipArchive::StoredPart &stored : frame.parts) {
        size_t s = 0;
        while (s < sheets.size() && stored.name.compare(worksheetPart(int(s)), Qt::CaseInsensitive) != 0)
            ++s;
        if (s == sheets.size() || sheets[s].lastRow == 0) {
            if (!zip.addStored(stored))
                return false;
            continue;
        }
        const Sheet &sheet = sheets[s];
        const SheetXml::Cut cut = SheetXml::cut(frame.sheets[s]);
        if (!cut.ok || SheetXml::styles(cut.rows, int(columns.size())) != styles)
            return false;
        const QByteArray head = DeflateChunks::deflate(cut.head, false);
        const QByteArray tail = DeflateChunks::deflate(cut.tail, true);
        if (head.isEmpty() || tail.isEmpty())
            return false;
        const qint64 size = cut.head.size() + sheet.size + cut.tail.size();
        quint32 crc = DeflateChunks::combine(DeflateChunks::crcOf(cut.head), sheet.crc, sheet.size);
        crc = DeflateChunks::combine(crc, DeflateChunks::crcOf(cut.tail), cut.tail.size());
        if (!zip.beginDeflated(stored.name, stored, size) || !zip.write(head.constData(), head.size())
            || !rowsFile->seek(sheet.offset))
            return false;
        QByteArray buffer;
        for (qint64 left = sheet.packed; left > 0;) {
            buffer = rowsFile->read(std::min<qint64>(left, 4 << 20));
            if (buffer.isEmpty() || !zip.write(buffer.constData(), buffer.size()))
                return false;
            left -= buffer.size();
        }
        if (!zip.write(tail.constData(), tail.size()) || !zip.endDeflated(size, crc))
            return false;
    }
    return zip.close();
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
    for (size_t c = 0; c < d->columns.size(); ++c) {
        const QByteArray caption = d->columns[c].caption.toUtf8();
        d->widths[c] = displayWidth(caption.constData(), caption.size()) + 3; // the autofilter's button
    }
    // The style index of each column's cells, from a frame of one row.
    const Frame probe = d->writeFrame({ 1 });
    const SheetXml::Cut cut = probe.ok ? SheetXml::cut(probe.sheets.front()) : SheetXml::Cut();
    if (!cut.ok)
        return;
    d->styles = SheetXml::styles(cut.rows, int(d->columns.size()));
    if (std::find(d->styles.begin(), d->styles.end(), -1) != d->styles.end())
        return;
    d->part = FileReplace::createPart(path);
    if (d->part.isEmpty())
        return;
    d->rowsFile = std::make_unique<QTemporaryFile>(d->part + QStringLiteral(".rows-XXXXXX"));
    if (!d->rowsFile->open())
        return;
    // A few threads deflate; the one that makes the rows stays the busiest.
    d->pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    d->chunk.reserve(chunkSize + (chunkSize >> 3));
    d->serial.reset(new RowCells(d->columns, d->styles));
    d->open = true;
    d->beginSheet();
}

WorkbookWriter::~WorkbookWriter()
{
    // The chunks under way are waited for before their file goes.
    d->stream.reset();
    d->pool.waitForDone();
    d->discard();
}

bool WorkbookWriter::isOpen() const
{
    return d->open && !d->failed;
}

WorkbookWriter::RowCells::RowCells(const std::vector<Column> &columns, const std::vector<int> &styles)
    : m_columns(columns)
    , m_styles(styles)
    , m_widths(columns.size(), 0)
    , m_spans(columns.size(), { 0, -1 })
{
}

void WorkbookWriter::RowCells::setText(int column, QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    int &width = m_widths[size_t(column)];
    width = std::max(width, displayWidth(utf8.data(), utf8.size()));
    if (m_columns[size_t(column)].style == Style::WrappedText)
        m_lines = std::max(m_lines, int(utf8.count('\n')) + 1);
    const qsizetype start = m_cells.size();
    SheetXml::appendTextCell(m_cells, column, m_row, m_styles[size_t(column)], utf8);
    m_spans[size_t(column)] = { start, m_cells.size() - start };
}

void WorkbookWriter::RowCells::setDate(int column, int year, int month, int day)
{
    lxw_datetime when {};
    when.year = year;
    when.month = month;
    when.day = day;
    int &width = m_widths[size_t(column)];
    width = std::max(width, 11);
    const qsizetype start = m_cells.size();
    SheetXml::appendNumberCell(m_cells, column, m_row, m_styles[size_t(column)], lxw_datetime_to_excel_datetime(&when));
    m_spans[size_t(column)] = { start, m_cells.size() - start };
}

void WorkbookWriter::RowCells::end(QByteArray &out)
{
    if (!m_cells.isEmpty()) {
        // Spreadsheets do not all make a row tall enough for the lines of its wrapped cells.
        SheetXml::appendRowStart(out, m_row, m_lines > 1 ? 15.0 * std::min(m_lines, 20) : 0);
        for (auto &span : m_spans) {
            if (span.second >= 0)
                out.append(m_cells.constData() + span.first, span.second);
            span = { 0, -1 };
        }
        SheetXml::appendRowEnd(out);
        m_cells.resize(0);
    }
    m_lines = 1;
    ++m_row;
}

void WorkbookWriter::setText(int column, const QByteArray &utf8)
{
    if (!isOpen())
        return;
    d->needSheet(); // first: it may begin a new sheet
    d->serial->m_row = d->row + 2;
    d->serial->setText(column, utf8);
}

void WorkbookWriter::setText(int column, const QString &text)
{
    setText(column, text.toUtf8());
}

void WorkbookWriter::setDate(int column, int year, int month, int day)
{
    if (!isOpen())
        return;
    d->needSheet();
    d->serial->m_row = d->row + 2;
    d->serial->setDate(column, year, month, day);
}

bool WorkbookWriter::endRow()
{
    if (!isOpen())
        return false;
    d->needSheet();
    d->serial->m_row = d->row + 2;
    d->serial->end(d->chunk);
    d->sheets.back().lastRow = d->row + 1;
    ++d->row;
    if (d->chunk.size() >= chunkSize && !d->handChunk())
        d->failed = true;
    return isOpen();
}

bool WorkbookWriter::writeRows(int count, const RowSource &fill)
{
    for (int done = 0; done < count && isOpen();) {
        d->needSheet();
        // The rows of setText and endRow before these come first.
        if (!d->chunk.isEmpty() && !d->handChunk()) {
            d->failed = true;
            break;
        }
        const int first = done;
        const int rows = std::min({ rowsPerRun, d->sheetRows - d->row, count - done });
        const int sheetRow = d->row + 2;
        Private *writer = d.get();
        const bool added = d->stream->add([writer, &fill, first, rows, sheetRow] {
            RowCells cells(writer->columns, writer->styles);
            cells.m_row = sheetRow;
            QByteArray xml;
            xml.reserve(chunkSize + (chunkSize >> 2));
            for (int i = first; i < first + rows; ++i) {
                fill(i, cells);
                cells.end(xml);
            }
            writer->addWidths(cells.m_widths);
            return xml;
        });
        if (!added)
            d->failed = true;
        d->row += rows;
        d->sheets.back().lastRow = d->row;
        done += rows;
    }
    // fill is not called once this returns.
    if (d->stream && !d->stream->finish())
        d->failed = true;
    return isOpen();
}

bool WorkbookWriter::finish()
{
    if (!isOpen())
        return false;
    d->open = false;
    if (!d->endSheet())
        return false;
    d->addWidths(d->serial->m_widths);
    std::vector<int> lastRows;
    for (const Private::Sheet &sheet : d->sheets)
        lastRows.push_back(sheet.lastRow);
    const Frame frame = d->writeFrame(lastRows);
    if (!frame.ok || !d->assemble(frame) || !FileReplace::replace(d->part, d->path)) {
        d->discard();
        return false;
    }
    d->part.clear();
    return true;
}
