/*
 * Turns a grouping and a period into grouped counts of the store and builds a report or a year's
 * ledger from them. The counts are taken one after another, and the first that fails ends the work
 * with its fault, so a half-filled report is never returned.
 */
#include "ReportCounts.h"

#include "RecordReading.h"

namespace ReportCounts {

namespace {

GroupCountQuery byName(ReportGrouping grouping, const ReportPeriod &period, CountSplit split)
{
    GroupCountQuery query;
    query.first = period.first;
    query.last = period.last;
    query.nameField = ReportGroupings::field(grouping);
    query.split = split;
    return query;
}

} // namespace

StoreResult<Report> report(
    RecordReading &store, ReportGrouping grouping, const ReportPeriod &period, const ReportPeriod &previous)
{
    const StoreResult<QList<GroupCount>> current = store.countGroups(byName(grouping, period, CountSplit::Whole));
    if (!current)
        return StoreResult<Report>::failed(current.fault());
    const StoreResult<QList<GroupCount>> before = store.countGroups(byName(grouping, previous, CountSplit::Whole));
    if (!before)
        return StoreResult<Report>::failed(before.fault());
    // The same period as the table's, but with byName off: one series for the whole period, cut
    // into the steps that ReportTrend::split() picks for its length.
    GroupCountQuery whole = byName(grouping, period, ReportTrend::split(period));
    whole.byName = false;
    const StoreResult<QList<GroupCount>> trend = store.countGroups(whole);
    if (!trend)
        return StoreResult<Report>::failed(trend.fault());
    return Report { grouping, period, previous, ReportTable(grouping, *current, *before), ReportTrend(period, *trend) };
}

StoreResult<ReportLedger> ledger(RecordReading &store, ReportGrouping grouping, int year)
{
    // Both days belong to the year.
    const ReportPeriod wholeYear { QDate(year, 1, 1), QDate(year, 12, 31) };
    const StoreResult<QList<GroupCount>> counts = store.countGroups(byName(grouping, wholeYear, CountSplit::Month));
    if (!counts)
        return StoreResult<ReportLedger>::failed(counts.fault());
    return ReportLedger(grouping, year, *counts);
}

} // namespace ReportCounts
