#include "ReportLedger.h"

#include "TextCodec.h"

#include <QHash>

#include <algorithm>

ReportLedger::ReportLedger(ReportGrouping grouping, int year, const QList<GroupCount> &counts)
    : m_grouping(grouping)
    , m_year(year)
{
    QHash<QString, qsizetype> places;
    for (const GroupCount &count : counts) {
        const int month = count.period % 100;
        if (count.period / 100 != year || month < 1 || month > 12)
            continue;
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
