#pragma once

#include "ReportCounts.h"

#include <QColor>
#include <QList>
#include <QString>

class QPagedPaintDevice;

// The report on paper: landscape A4 pages titled 统计报表 with the period and 上期, the table with
// its total (its headings again on every further page) and the trend chart, and, when given, the
// year's ledger on pages of its own; printed and saved as PDF alike.
namespace ReportPage {

// Paints on a printer or a PDF writer, whose page it sets to landscape A4; false when nothing could
// be painted.
bool paint(QPagedPaintDevice &device, const Report &report, const QList<QColor> &colours,
    const ReportLedger *ledger = nullptr);
// Writes the pages as a PDF file with its fonts embedded; false when the file cannot be written.
bool writePdf(
    const QString &path, const Report &report, const QList<QColor> &colours, const ReportLedger *ledger = nullptr);
// The title over the table: "统计报表（按邀约者）" and the periods' line.
QString title(const Report &report);
QString periodLine(const Report &report);

} // namespace ReportPage
