#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The periods a report covers, each from its first through its last day, and the period before it
// that the report sets beside it (上期). Weeks begin on Monday, quarters in January, April, July and
// October.
class ReportPeriod {
public:
    enum class Kind { ThisWeek, LastWeek, ThisMonth, LastMonth, ThisQuarter, ThisYear, LastYear, Free };

    QDate first;
    QDate last;

    // The period of a kind as of today; a free range runs from from through to, the earlier day first
    // whichever way round they were given.
    static ReportPeriod of(Kind kind, const QDate &today, const QDate &from = {}, const QDate &to = {});
    // The period just before: the week, month, quarter or year before; for a free range of whole
    // months as many months before, for any other the same number of days before its first day.
    ReportPeriod previous(Kind kind) const;

    // "本周" … "去年", "自定义" for a free range; the kinds in the order the window offers them.
    static QString caption(Kind kind);
    static QList<Kind> kinds();

    int days() const { return int(first.daysTo(last)) + 1; }
    // "2024-03-04 至 2024-03-10".
    QString text() const;
    bool operator==(const ReportPeriod &other) const { return first == other.first && last == other.last; }
};
