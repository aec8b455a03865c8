#pragma once

#include "RecordView.h"
#include "StoreResult.h"

#include <QDate>
#include <QString>

#include <array>

class RecordReading;

// The counts behind the ratio charts, by the measures the chart window offers, apart from any
// drawing.
namespace ChartCounts {

// The measure a caption of the monthly chart names ("到岗人数占比" …); every record for "总人数占比"
// and for any text that names no measure.
MonthlyMeasure monthlyMeasure(const QString &caption);

// Records of each month of the year that satisfy the measure, January first; the store's fault when
// it cannot count.
StoreResult<std::array<int, 12>> monthly(RecordReading &store, int year, const QString &measure);

struct Range {
    QString yesName;
    QString noName;
    int yes = 0;
    int no = 0;
};
// Records from the first day through the whole last day, split by the flag the measure names
// ("是否到岗占比": arrived, anything else: followed up); the store's fault when it cannot count.
StoreResult<Range> range(RecordReading &store, const QDate &first, const QDate &last, const QString &measure);

} // namespace ChartCounts
