#pragma once

#include "RecordView.h"
#include "ReportFigures.h"
#include "ReportPeriod.h"

#include <QList>
#include <QString>

// The trend of a period: its records, arrivals and rate of arrival week by week (weeks from Monday,
// the first and last cut to the period) or, for a period longer than a quarter, month by month.
class ReportTrend {
public:
    struct Bucket {
        QString label; // "03-04" for the week from 4 March, "3月份" for a month ("2024-03" across years)
        QDate first;
        QDate last;
        ReportFigures figures;
    };

    ReportTrend() = default;
    // counts: the store's counts of the period as one group, split as split(period) says.
    ReportTrend(const ReportPeriod &period, const QList<GroupCount> &counts);

    // Weeks need the counts by day, months by month.
    static bool byWeek(const ReportPeriod &period) { return period.days() <= 92; }
    static CountSplit split(const ReportPeriod &period) { return byWeek(period) ? CountSplit::Day : CountSplit::Month; }

    const QList<Bucket> &buckets() const { return m_buckets; }
    bool isWeekly() const { return m_weekly; }

private:
    QList<Bucket> m_buckets;
    bool m_weekly = true;
};
