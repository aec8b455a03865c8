#pragma once

#include "RecordView.h"
#include "ReportFigures.h"
#include "ReportGrouping.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The report's table: one row per name of the grouping with its figures of the period and of the
// period before (上期) and their change, and a total row, sortable by any column.
class ReportTable {
public:
    struct Row {
        QString name; // as stored; empty for an empty name, shown as （未填写）
        ReportFigures current;
        ReportFigures previous;
    };

    // The name, the five figures of the period, the same of 上期, then each figure's change.
    enum Column {
        Name,
        Records,
        Arrived,
        ArrivedRate,
        FollowedUp,
        FollowedUpRate,
        PreviousRecords,
        PreviousArrived,
        PreviousArrivedRate,
        PreviousFollowedUp,
        PreviousFollowedUpRate,
        RecordsChange,
        ArrivedChange,
        ArrivedRateChange,
        FollowedUpChange,
        FollowedUpRateChange,
        ColumnCount
    };

    ReportTable() = default;
    // The rows of the names counted in either period (the store's counts of the whole range, one per
    // name), the most records of the period first.
    ReportTable(ReportGrouping grouping, const QList<GroupCount> &current, const QList<GroupCount> &previous);

    ReportGrouping grouping() const { return m_grouping; }
    const QList<Row> &rows() const { return m_rows; }
    const Row &total() const { return m_total; }

    // Orders the rows by a column; equal rows keep the order of their names. The total stays apart.
    void sort(int column, bool descending);

    // The column's heading: the grouping's caption over the names, "邀约人数" … "上期邀约人数" …
    // "邀约人数变化" …
    QString heading(int column) const;
    // What a cell shows: "（未填写）" for an empty name, "合计" as the total's name, counts as
    // plain numbers, rates as "45%", changes signed ("+3", "-2", "0"; rates in per cent points).
    static QString cell(const Row &row, int column, bool total = false);
    static bool isNumeric(int column) { return column != Name; }

    static QString unnamed() { return QStringLiteral("（未填写）"); }
    static QString totalName() { return QStringLiteral("合计"); }

    // The table as a CSV file of the program's kind (GBK, CR LF): the headings, the rows in their
    // order, the total last.
    QByteArray csv() const;
    // One line of such a file: the fields in GBK, quoted where they hold a comma or a quote, CR LF.
    static void appendCsvLine(const QStringList &fields, QByteArray &out);

private:
    static qint64 key(const Row &row, int column);

    ReportGrouping m_grouping = ReportGrouping::Inviter;
    QList<Row> m_rows;
    Row m_total;
};
