#pragma once

#include "RecordView.h"
#include "StoreResult.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

class RecordReading;

// The counts behind the ratio charts, by the measures the chart window offers, apart from any
// drawing.
namespace ChartCounts {

// The measures of the monthly chart in the order its box offers them, every record first.
std::vector<MonthlyMeasure> monthlyMeasures();
// "总人数占比", "到岗人数占比" …: how the box and the chart's title name a measure.
QString caption(MonthlyMeasure measure);

// Records of each month of the year that satisfy the measure, January first; the store's fault when
// it cannot count.
StoreResult<std::array<int, 12>> monthly(RecordReading &store, int year, MonthlyMeasure measure);

// The flag that the range chart splits the records by.
enum class RangeMeasure { Arrived, FollowedUp };
// The measures of the range chart in the order its box offers them.
std::vector<RangeMeasure> rangeMeasures();
// "是否到岗占比", "是否录用跟踪占比".
QString caption(RangeMeasure measure);

struct Range {
    QString yesName;
    QString noName;
    int yes = 0;
    int no = 0;
};
// Records from the first day through the whole last day, split by the measure's flag; the store's
// fault when it cannot count.
StoreResult<Range> range(RecordReading &store, const QDate &first, const QDate &last, RangeMeasure measure);

} // namespace ChartCounts
