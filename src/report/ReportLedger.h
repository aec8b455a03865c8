#pragma once

#include "RecordView.h"
#include "ReportFigures.h"
#include "ReportGrouping.h"

#include <QList>
#include <QString>

#include <array>

// The year's ledger (台账): for one year, a row per name of the grouping with its figures in each of
// the twelve months and in the whole year, and the months' totals.
class ReportLedger {
public:
    struct Row {
        QString name; // empty for an empty name
        std::array<ReportFigures, 12> months {};
        ReportFigures year;
    };

    ReportLedger() = default;
    // counts: the store's counts of the year by name and month.
    ReportLedger(ReportGrouping grouping, int year, const QList<GroupCount> &counts);

    ReportGrouping grouping() const { return m_grouping; }
    int year() const { return m_year; }
    // The names in the order of their GBK bytes, the empty name last.
    const QList<Row> &rows() const { return m_rows; }
    const Row &total() const { return m_total; }

private:
    ReportGrouping m_grouping = ReportGrouping::Inviter;
    int m_year = 0;
    QList<Row> m_rows;
    Row m_total;
};
