/*
 * Cuts a period into consecutive weeks or months without gaps, then adds each count to the one
 * bucket that holds its date. Buckets without counts stay in the list, so the trend keeps its
 * quiet weeks; an invalid or reversed period gives no buckets.
 */
#include "ReportTrend.h"

#include "DateText.h"

#include <algorithm>

ReportTrend::ReportTrend(const ReportPeriod &period, const QList<GroupCount> &counts)
    : m_weekly(byWeek(period))
{
    if (!period.first.isValid() || !period.last.isValid() || period.first > period.last)
        return;
    const bool oneYear = period.first.year() == period.last.year();
    for (QDate first = period.first; first <= period.last;) {
        // The Monday after first: from Wednesday 2024-03-06 it is 8 - 3 = 5 days on, 2024-03-11,
        // and from a Monday a full 7.
        QDate next
            = m_weekly ? first.addDays(8 - first.dayOfWeek()) : QDate(first.year(), first.month(), 1).addMonths(1);
        const QDate last = std::min(next.addDays(-1), period.last);
        QString label;
        if (m_weekly)
            label = first.toString(QStringLiteral("MM-dd"));
        else
            label = oneYear ? DateText::monthText(first.month()) : first.toString(QStringLiteral("yyyy-MM"));
        m_buckets.append(Bucket { label, first, last, {} });
        first = next;
    }
    for (const GroupCount &count : counts) {
        // A day's count (yyyymmdd) or a month's (yyyymm), put in the bucket that holds its day or
        // its month's first day within the period.
        QDate day;
        if (m_weekly)
            day = QDate(count.period / 10000, count.period / 100 % 100, count.period % 100);
        else
            day = std::max(QDate(count.period / 100, count.period % 100, 1), period.first);
        for (Bucket &bucket : m_buckets) {
            if (day >= bucket.first && day <= bucket.last) {
                bucket.figures.add({ count.records, count.arrived, count.followedUp });
                break;
            }
        }
    }
}
