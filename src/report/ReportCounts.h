#pragma once

#include "ReportGrouping.h"
#include "ReportLedger.h"
#include "ReportPeriod.h"
#include "ReportTable.h"
#include "ReportTrend.h"
#include "StoreResult.h"

class RecordReading;

// One report as the window shows it and the page prints it: the table of a period beside the
// period before it, and the period's trend.
struct Report {
    ReportGrouping grouping = ReportGrouping::Inviter;
    ReportPeriod period;
    ReportPeriod previous;
    ReportTable table;
    ReportTrend trend;
};

// The report's counts, each a grouped count of the store (three for a report: the period, 上期 and
// the trend; one for a ledger); no record is read. The store's fault when it cannot count.
namespace ReportCounts {

StoreResult<Report> report(
    RecordReading &store, ReportGrouping grouping, const ReportPeriod &period, const ReportPeriod &previous);
StoreResult<ReportLedger> ledger(RecordReading &store, ReportGrouping grouping, int year);

} // namespace ReportCounts
