/*
 * Turns a kind of period into its first and last day, both included, and finds the period to set
 * beside it. previous() has to be given the kind the period was made with, as it moves by that
 * kind's unit; only a free range is judged by its days. Most ends are found as the day before the
 * next start, which leaves month lengths and leap years to QDate.
 */
#include "ReportPeriod.h"

#include "DateText.h"

namespace {

QDate monday(const QDate &day)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back two days, a Sunday
    // six.
    return day.addDays(1 - day.dayOfWeek());
}

QDate monthStart(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate quarterStart(const QDate &day)
{
    // The whole-number division drops the months into the quarter: August gives (8 - 1) / 3 * 3 +
    // 1 = 7, July.
    return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
}

} // namespace

ReportPeriod ReportPeriod::of(Kind kind, const QDate &today, const QDate &from, const QDate &to)
{
    switch (kind) {
    case Kind::ThisWeek:
        return { monday(today), monday(today).addDays(6) };
    case Kind::LastWeek:
        return { monday(today).addDays(-7), monday(today).addDays(-1) };
    case Kind::ThisMonth:
        return { monthStart(today), monthStart(today).addMonths(1).addDays(-1) };
    case Kind::LastMonth:
        return { monthStart(today).addMonths(-1), monthStart(today).addDays(-1) };
    case Kind::ThisQuarter:
        return { quarterStart(today), quarterStart(today).addMonths(3).addDays(-1) };
    case Kind::ThisYear:
        return { QDate(today.year(), 1, 1), QDate(today.year(), 12, 31) };
    case Kind::LastYear:
        return { QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31) };
    case Kind::Free:
        break;
    }
    // A range typed the wrong way round is the range between the two days.
    return from <= to ? ReportPeriod { from, to } : ReportPeriod { to, from };
}

ReportPeriod ReportPeriod::previous(Kind kind) const
{
    switch (kind) {
    case Kind::ThisWeek:
    case Kind::LastWeek:
        return { first.addDays(-7), last.addDays(-7) };
    case Kind::ThisMonth:
    case Kind::LastMonth:
        // The end is taken from this period's start, not from its end: for April it is 31 March,
        // where 30 April less a month would give 30 March.
        return { first.addMonths(-1), first.addDays(-1) };
    case Kind::ThisQuarter:
        return { first.addMonths(-3), first.addDays(-1) };
    case Kind::ThisYear:
    case Kind::LastYear:
        return { first.addYears(-1), first.addDays(-1) };
    case Kind::Free:
        break;
    }
    // A range of whole months (a month, a quarter, a year typed as days) is set beside as many whole
    // months before it; any other beside as many days.
    if (first.day() == 1 && last.addDays(1).day() == 1) {
        // Both end months count: November 2023 to January 2024 is 12 + 1 - 11 + 1 = 3 months, set
        // beside August to October 2023.
        const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
        return { first.addMonths(-months), first.addDays(-1) };
    }
    // The five days from 10 to 14 March are set beside 5 to 9 March.
    return { first.addDays(-days()), first.addDays(-1) };
}

QString ReportPeriod::caption(Kind kind)
{
    switch (kind) {
    case Kind::ThisWeek:
        return QStringLiteral("本周");
    case Kind::LastWeek:
        return QStringLiteral("上周");
    case Kind::ThisMonth:
        return QStringLiteral("本月");
    case Kind::LastMonth:
        return QStringLiteral("上月");
    case Kind::ThisQuarter:
        return QStringLiteral("本季度");
    case Kind::ThisYear:
        return QStringLiteral("本年");
    case Kind::LastYear:
        return QStringLiteral("去年");
    case Kind::Free:
        break;
    }
    return QStringLiteral("自定义");
}

QList<ReportPeriod::Kind> ReportPeriod::kinds()
{
    return { Kind::ThisWeek, Kind::LastWeek, Kind::ThisMonth, Kind::LastMonth, Kind::ThisQuarter, Kind::ThisYear,
        Kind::LastYear, Kind::Free };
}

QString ReportPeriod::text() const
{
    return DateText::dateText(first) + QStringLiteral(" 至 ") + DateText::dateText(last);
}
