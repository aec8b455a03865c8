/*
 * Gathers the store's counts by name and month into rows, and turns a row into text for one figure
 * at a time. The constructor does all the adding and sorting; the other methods only read.
 * headings() and cells() must keep the same order of fourteen columns (name, twelve months, year),
 * or the CSV file's columns no longer line up.
 */
#include "ReportLedger.h"

#include "DateText.h"
#include "ReportTable.h"
#include "TextCodec.h"

#include <QHash>

#include <algorithm>

ReportLedger::ReportLedger(ReportGrouping grouping, int year, const QList<GroupCount> &counts)
    : m_grouping(grouping)
    , m_year(year)
{
    QHash<QString, qsizetype> places;
    for (const GroupCount &count : counts) {
        // A period is the year times 100 plus the month: 202403 is month 3 of 2024. A count of
        // another year or with a month outside 1 to 12 is left out of the totals too.
        const int month = count.period % 100;
        if (count.period / 100 != year || month < 1 || month > 12)
            continue;
        // Holds each name's index in m_rows, which stays right while rows are only appended. The
        // sort moves rows, so it has to wait until the loop is over.
        auto place = places.constFind(count.name);
        if (place == places.cend()) {
            place = places.insert(count.name, m_rows.size());
            m_rows.append(Row { count.name, {}, {} });
        }
        const ReportFigures figures { count.records, count.arrived, count.followedUp };
        Row &row = m_rows[*place];
        row.months[size_t(month - 1)].add(figures);
        row.year.add(figures);
        m_total.months[size_t(month - 1)].add(figures);
        m_total.year.add(figures);
    }
    std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        if (a.name.isEmpty() != b.name.isEmpty())
            return b.name.isEmpty();
        return TextCodec::toGbk(a.name) < TextCodec::toGbk(b.name);
    });
}

QString ReportLedger::caption(Figure figure)
{
    switch (figure) {
    case Figure::Records:
        return QStringLiteral("邀约人数");
    case Figure::Arrived:
        return QStringLiteral("到岗人数");
    case Figure::FollowedUp:
        break;
    }
    return QStringLiteral("录用跟踪人数");
}

int ReportLedger::value(const ReportFigures &figures, Figure figure)
{
    switch (figure) {
    case Figure::Records:
        return figures.records;
    case Figure::Arrived:
        return figures.arrived;
    case Figure::FollowedUp:
        break;
    }
    return figures.followedUp;
}

QStringList ReportLedger::headings() const
{
    QStringList headings { ReportGroupings::caption(m_grouping) };
    for (int month = 1; month <= 12; ++month)
        headings << DateText::monthText(month);
    headings << QStringLiteral("全年");
    return headings;
}

QStringList ReportLedger::cells(const Row &row, Figure figure, bool total)
{
    // The total's label goes before the row's own name, which is empty in m_total and would
    // otherwise read as unnamed.
    QStringList cells { total ? ReportTable::totalName() : row.name.isEmpty() ? ReportTable::unnamed() : row.name };
    for (const ReportFigures &month : row.months)
        cells << QString::number(value(month, figure));
    cells << QString::number(value(row.year, figure));
    return cells;
}

QByteArray ReportLedger::csv(Figure figure) const
{
    QByteArray out;
    ReportTable::appendCsvLine(headings(), out);
    for (const Row &row : m_rows)
        ReportTable::appendCsvLine(cells(row, figure), out);
    ReportTable::appendCsvLine(cells(m_total, figure, true), out);
    return out;
}
