/*
 * Two tables tie each measure to its caption and, for the range chart, to the flag to count and
 * the names of the two slices. The list functions return the measures in table order, so
 * reordering a table reorders the chart window's box and changes which measure it starts with. The
 * counting functions leave the counting to the store and pass its fault on.
 */
#include "ChartCounts.h"

#include "RecordReading.h"

namespace ChartCounts {

namespace {

struct MonthlyEntry {
    MonthlyMeasure measure;
    const char16_t *caption;
};
const MonthlyEntry monthlyEntries[] = {
    { MonthlyMeasure::All, u"总人数占比" },
    { MonthlyMeasure::Arrived, u"到岗人数占比" },
    { MonthlyMeasure::NotArrived, u"未到岗人数占比" },
    { MonthlyMeasure::FollowedUp, u"录用跟踪占比" },
    { MonthlyMeasure::NotFollowedUp, u"未录用跟踪占比" },
};

struct RangeEntry {
    RangeMeasure measure;
    RecordFields::Field flag;
    const char16_t *caption;
    const char16_t *yesName;
    const char16_t *noName;
};
const RangeEntry rangeEntries[] = {
    { RangeMeasure::Arrived, RecordFields::Arrived, u"是否到岗占比", u"已到岗", u"未到岗" },
    { RangeMeasure::FollowedUp, RecordFields::FollowedUp, u"是否录用跟踪占比", u"已跟踪", u"未跟踪" },
};

const RangeEntry &rangeEntry(RangeMeasure measure)
{
    for (const RangeEntry &entry : rangeEntries) {
        if (entry.measure == measure)
            return entry;
    }
    // A measure missing from the table gets the arrival row, so the reference is valid for any
    // value.
    return rangeEntries[0];
}

}

std::vector<MonthlyMeasure> monthlyMeasures()
{
    std::vector<MonthlyMeasure> measures;
    for (const MonthlyEntry &entry : monthlyEntries)
        measures.push_back(entry.measure);
    return measures;
}

QString caption(MonthlyMeasure measure)
{
    for (const MonthlyEntry &entry : monthlyEntries) {
        if (entry.measure == measure)
            return QString::fromUtf16(entry.caption);
    }
    return QString();
}

StoreResult<std::array<int, 12>> monthly(RecordReading &store, int year, MonthlyMeasure measure)
{
    return store.countMonthly(year, measure);
}

std::vector<RangeMeasure> rangeMeasures()
{
    std::vector<RangeMeasure> measures;
    for (const RangeEntry &entry : rangeEntries)
        measures.push_back(entry.measure);
    return measures;
}

QString caption(RangeMeasure measure)
{
    return QString::fromUtf16(rangeEntry(measure).caption);
}

StoreResult<Range> range(RecordReading &store, const QDate &first, const QDate &last, RangeMeasure measure)
{
    const RangeEntry &entry = rangeEntry(measure);
    const StoreResult<FlagCount> count = store.countRange(first, last, entry.flag);
    // The fault is wrapped anew because the result type changes from FlagCount to Range. With
    // counts of 7 and 3 for Arrived, the code below returns 已到岗 with 7 and 未到岗 with 3.
    if (!count)
        return StoreResult<Range>::failed(count.fault());
    Range range;
    range.yesName = QString::fromUtf16(entry.yesName);
    range.noName = QString::fromUtf16(entry.noName);
    range.yes = count->yes;
    range.no = count->no;
    return range;
}

} // namespace ChartCounts
