#pragma once

#include "ReportTrend.h"

#include <QColor>
#include <QList>

class QChart;

// The trend as a chart: bars of the records and of the arrivals per week or month, and a line of
// the rate of arrival on a scale of per cent at the right, each value written at its bar or point.
namespace TrendChart {

// Three colours, for the records, the arrivals and the rate, drawn as the pie charts draw theirs:
// clear colours, each far from the others.
QList<QColor> colours();

// Fills chart (emptied first) with the trend's series, axes and legend.
void fill(QChart *chart, const ReportTrend &trend, const QList<QColor> &colours, const QString &title);

} // namespace TrendChart
