#pragma once

#include "RecordView.h"
#include "ReportFigures.h"
#include "ReportGrouping.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

    // The figures a ledger shows, one at a time in the window and one line each on paper.
    enum class Figure { Records, Arrived, FollowedUp };
    static QList<Figure> figures() { return { Figure::Records, Figure::Arrived, Figure::FollowedUp }; }
    // "邀约人数", "到岗人数", "录用跟踪人数".
    static QString caption(Figure figure);
    static int value(const ReportFigures &figures, Figure figure);
    // The headings: the grouping's caption, 1月份 … 12月份, 全年.
    QStringList headings() const;
    // A row's cells for one figure: its name (（未填写）, 合计), the months, the year.
    static QStringList cells(const Row &row, Figure figure, bool total = false);
    // The ledger of one figure as a CSV file of the program's kind (GBK, CR LF), the total last.
    QByteArray csv(Figure figure) const;

private:
    ReportGrouping m_grouping = ReportGrouping::Inviter;
    int m_year = 0;
    QList<Row> m_rows;
    Row m_total;
};
