/*
 * Paints the report, and the ledger when one is given, from top to bottom on a paged device,
 * measured in points. Pages keeps the position on the sheet; paintRow() draws where it is told,
 * and its caller then advances by the row's height. Nothing breaks a page by itself, so table
 * rows, a name's ledger lines and the chart are checked with fits() first. A page that cannot be
 * started ends the painting with false. writePdf() runs the same paint() on a file that replaces
 * the old one only when it is complete.
 */
#include "ReportPage.h"

#include "Controls.h"
#include "FileReplace.h"
#include "TrendChart.h"

#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ReportPage {

namespace {

// The page is drawn in points (1/72 inch) from the corner of a landscape A4 sheet.
constexpr double pageWidth = 842;
// The short side of A4: 210 mm / 25.4 * 72 is about 595 points.
constexpr double pageHeight = 595;
constexpr double margin = 36;
constexpr double rowHeight = 15;
constexpr double headingHeight = 28;
constexpr double nameWidth = 92;
// Must stay below the 595 - 2 * 36 = 523 points between the margins, as the chart is never split
// over two pages.
constexpr double chartHeight = 280;

QFont pointFont(double points, bool bold = false)
{
    // The painter's scale turns these pixels into points.
    return TrendChart::font(int(points), bold);
}

// The position on the current page, in points from its top, and the painter's scale, set anew for
// each page. It keeps references only: the device and the painter must outlive it.
class Pages {
public:
    Pages(QPagedPaintDevice &device, QPainter &painter)
        : m_device(device)
        , m_painter(painter)
    {
    }

    bool begin()
    {
        if (!m_painter.begin(&m_device))
            return false;
        scale();
        return true;
    }
    bool newPage()
    {
        if (!m_device.newPage())
            return false;
        scale();
        m_y = margin;
        return true;
    }
    double y() const { return m_y; }
    void advance(double by) { m_y += by; }
    // The lowest usable point is 595 - 36 = 559: a row of 15 points still fits at 544, but not
    // below.
    bool fits(double height) const { return m_y + height <= pageHeight - margin; }

private:
    void scale()
    {
        // Points, whatever the device's resolution.
        m_painter.resetTransform();
        // At 300 dots per inch the factor is 300 / 72, about 4.17 device pixels to a point.
        // Without the reset above, each new page would multiply its factor with the last one's.
        m_painter.scale(m_device.logicalDpiX() / 72.0, m_device.logicalDpiY() / 72.0);
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    double m_y = margin;
};

// The widths of the columns: the first (the names) and the others sharing the rest of the line.
QList<double> columnWidths(int columns, double first)
{
    QList<double> widths { first };
    // A single column skips the loop, so the division by columns - 1 never meets zero.
    for (int column = 1; column < columns; ++column)
        widths << (pageWidth - 2 * margin - first) / (columns - 1);
    return widths;
}

// textColumns: how many columns from the left hold text, aligned left; the others numbers.
void paintRow(QPainter &painter, double y, double height, const QStringList &cells, const QList<double> &widths,
    bool heading, bool total, int textColumns = 1)
{
    painter.setFont(pointFont(heading ? 7 : 8, heading || total));
    // The shade comes first, since the line and the text are drawn over it.
    if (heading || total)
        painter.fillRect(QRectF(margin, y, pageWidth - 2 * margin, height), QColor(235, 240, 248));
    painter.setPen(QColor(150, 150, 150));
    painter.drawLine(QPointF(margin, y + height), QPointF(pageWidth - margin, y + height));
    painter.setPen(Qt::black);
    double x = margin;
    // Stops at the shorter of the two lists, so a missing width or cell does no harm.
    for (int column = 0; column < cells.size() && column < widths.size(); ++column) {
        const double w = widths.at(column);
        const QRectF cell(x + 2, y, w - 4, height);
        const int align = column < textColumns ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
        painter.drawText(cell, align | (heading ? Qt::TextWordWrap : 0), cells.at(column));
        x += w;
    }
}

// Takes 28 + 22 = 50 points in all: on a fresh page the rows below begin at 86.
void paintTitle(QPainter &painter, Pages &pages, const QString &title, const QString &line)
{
    painter.setFont(pointFont(18, true));
    painter.drawText(QRectF(margin, pages.y(), pageWidth - 2 * margin, 26), Qt::AlignLeft | Qt::AlignVCenter, title);
    pages.advance(28);
    painter.setFont(pointFont(10));
    painter.drawText(QRectF(margin, pages.y(), pageWidth - 2 * margin, 16), Qt::AlignLeft | Qt::AlignVCenter, line);
    pages.advance(22);
}

// The year's ledger on pages of its own: each name on three lines, one per figure, then the totals.
bool paintLedger(QPainter &painter, Pages &pages, const ReportLedger &ledger)
{
    if (!pages.newPage())
        return false;
    paintTitle(painter, pages,
        QStringLiteral("台账（%1年，按%2）").arg(ledger.year()).arg(ReportGroupings::caption(ledger.grouping())),
        QStringLiteral("每月的邀约人数、到岗人数和录用跟踪人数，最后一列是全年合计"));
    QStringList headings = ledger.headings();
    headings.insert(1, QStringLiteral("项目"));
    const QList<double> widths = [] {
        // The name and caption columns are first taken as one of 152 points, which leaves (770 -
        // 152) / 13, about 47.5, for each month and the year. That one is then split into 92 and
        // 60, giving fifteen widths for the fifteen headings.
        QList<double> w = columnWidths(14, nameWidth + 60);
        w[0] = nameWidth;
        w.insert(1, 60);
        return w;
    }();
    const auto heading = [&] {
        paintRow(painter, pages.y(), rowHeight + 3, headings, widths, true, false, 2);
        pages.advance(rowHeight + 3);
    };
    heading();
    const auto name = [&](const ReportLedger::Row &row, bool total) {
        // A name's three lines stay on one page.
        if (!pages.fits(3 * rowHeight)) {
            // Moves the position back to the top margin, so the headings are painted again before
            // the name's lines.
            if (!pages.newPage())
                return false;
            heading();
        }
        for (ReportLedger::Figure figure : ReportLedger::figures()) {
            QStringList cells = ReportLedger::cells(row, figure, total);
            // The name stands on the first of its three lines only. The cell is emptied, not
            // removed, so that the figures stay in their columns.
            if (figure != ReportLedger::Figure::Records)
                cells[0].clear();
            cells.insert(1, ReportLedger::caption(figure));
            paintRow(painter, pages.y(), rowHeight, cells, widths, false, total, 2);
            pages.advance(rowHeight);
        }
        return true;
    };
    for (const ReportLedger::Row &row : ledger.rows()) {
        if (!name(row, false))
            return false;
    }
    // Painted even when the ledger has no rows, and kept on one page like a name's lines.
    return name(ledger.total(), true);
}

QStringList headings(const ReportTable &table)
{
    QStringList cells;
    for (int column = 0; column < ReportTable::ColumnCount; ++column)
        cells << table.heading(column);
    return cells;
}

QStringList cellsOf(const ReportTable::Row &row, bool total)
{
    QStringList cells;
    for (int column = 0; column < ReportTable::ColumnCount; ++column)
        cells << ReportTable::cell(row, column, total);
    return cells;
}

} // namespace

QString title(const Report &report)
{
    return QStringLiteral("统计报表（按%1）").arg(ReportGroupings::caption(report.grouping));
}

QString periodLine(const Report &report)
{
    return QStringLiteral("本期：%1　　上期：%2").arg(report.period.text(), report.previous.text());
}

bool paint(QPagedPaintDevice &device, const Report &report, const QList<QColor> &colours, const ReportLedger *ledger)
{
    // Set before the painter begins, so that the first page has this layout already. The device is
    // asked for no margins because the drawing keeps its own 36 points.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    Pages pages(device, painter);
    if (!pages.begin())
        return false;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    paintTitle(painter, pages, title(report), periodLine(report));

    const ReportTable &table = report.table;
    const QList<double> widths = columnWidths(ReportTable::ColumnCount, nameWidth);
    paintRow(painter, pages.y(), headingHeight, headings(table), widths, true, false);
    pages.advance(headingHeight);
    const auto row = [&](const ReportTable::Row &shown, bool total) {
        // The total passes through here too, so a page that holds nothing but the total still has
        // its headings.
        if (!pages.fits(rowHeight)) {
            if (!pages.newPage())
                return false;
            paintRow(painter, pages.y(), headingHeight, headings(table), widths, true, false);
            pages.advance(headingHeight);
        }
        paintRow(painter, pages.y(), rowHeight, cellsOf(shown, total), widths, false, total);
        pages.advance(rowHeight);
        return true;
    };
    for (const ReportTable::Row &shown : table.rows()) {
        if (!row(shown, false))
            return false;
    }
    if (!row(table.total(), true))
        return false;

    pages.advance(14);
    // The chart needs a position of 279 or less (559 - 280); further down it moves whole to the
    // next page.
    if (!pages.fits(chartHeight) && !pages.newPage())
        return false;
    // The chart is laid out at its size on the page, in points, and drawn as vectors.
    QGraphicsScene scene;
    auto *chart = new QChart;
    // The scene owns the chart from here on and deletes it when the function ends.
    scene.addItem(chart);
    TrendChart::fill(chart, report.trend, colours, QStringLiteral("趋势（%1）").arg(report.period.text()));
    chart->setGeometry(QRectF(0, 0, pageWidth - 2 * margin, chartHeight));
    scene.setSceneRect(chart->geometry());
    // Source and target are both 770 by 280, so the chart keeps its proportions and its sizes in
    // points.
    scene.render(&painter, QRectF(margin, pages.y(), pageWidth - 2 * margin, chartHeight), scene.sceneRect());
    const bool painted = !ledger || paintLedger(painter, pages, *ledger);
    // The painting is ended whether or not the ledger succeeded; the outcome is returned after it.
    painter.end();
    return painted;
}

bool writePdf(const QString &path, const Report &report, const QList<QColor> &colours, const ReportLedger *ledger)
{
    // Written beside the file and put in its place whole: a file that was there stays as it was
    // when the page cannot be written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The writer has a block of its own so that it is finished with the file before the
        // commit. Leaving early skips the commit, and QSaveFile then drops what was written.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(title(report));
        writer.setCreator(QStringLiteral("远帆招聘系统"));
        if (!paint(writer, report, colours, ledger))
            return false;
    }
    return FileReplace::commit(file);
}

} // namespace ReportPage
