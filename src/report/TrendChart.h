#pragma once

#include "ReportTrend.h"

#include <QColor>
#include <QFont>
#include <QList>

class QChart;

// The trend as a chart: bars of the records and of the arrivals per week or month, and a line of
// the rate of arrival on a scale of per cent at the right, each value written at its bar or point.
namespace TrendChart {

// Three colours, for the records, the arrivals and the rate, drawn as the pie charts draw theirs:
// clear colours, each far from the others.
QList<QColor> colours();

// The report's font of a pixel height, on paper as in the window. A PDF maps each glyph back to one
// character for copying and searching its text, and fonts that draw an ideograph and its Kangxi
// radical with one glyph (人 and ⼈ in Noto Sans CJK) have it read as the radical: Droid Sans
// Fallback, which holds no radicals, comes before them where it is installed.
QFont font(int pixels, bool bold = false);

// Fills chart (emptied first) with the trend's series, axes and legend.
void fill(QChart *chart, const ReportTrend &trend, const QList<QColor> &colours, const QString &title);

} // namespace TrendChart
