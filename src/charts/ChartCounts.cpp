#include "ChartCounts.h"

#include "TextCodec.h"

#include "Database.h"
#include "DateText.h"
#include "StoredDateRange.h"

namespace {

ChartCounts::Condition operator+(const QString &prefix, const ChartCounts::Condition &condition)
{
    return { prefix + condition.sql, condition.values };
}

}

ChartCounts::Condition ChartCounts::yesCondition(const QString &column)
{
    // A flag stored as GBK bytes by another tool, as text or as a BLOB, counts the same as one this
    // program wrote: the list shows them all as 是.
    const QString yes = QStringLiteral("是");
    return { QStringLiteral("cast(") + column + QStringLiteral(" as text) in (?,?)"), { yes, TextCodec::toGbk(yes) } };
}

ChartCounts::Condition ChartCounts::notYesCondition(const QString &column)
{
    // NULL compares as neither yes nor no, so it is named on its own: an unset flag is a no.
    const Condition yes = yesCondition(column);
    return { QStringLiteral("(") + column + QStringLiteral(" is null or not (") + yes.sql + QStringLiteral("))"),
        yes.values };
}

ChartCounts::Condition ChartCounts::monthlyMeasure(const QString &measure)
{
    if (measure == QStringLiteral("到岗人数占比"))
        return QStringLiteral(" and ") + yesCondition(QStringLiteral("yndg"));
    if (measure == QStringLiteral("未到岗人数占比"))
        return QStringLiteral(" and ") + notYesCondition(QStringLiteral("yndg"));
    if (measure == QStringLiteral("录用跟踪占比"))
        return QStringLiteral(" and ") + yesCondition(QStringLiteral("yngs"));
    if (measure == QStringLiteral("未录用跟踪占比"))
        return QStringLiteral(" and ") + notYesCondition(QStringLiteral("yngs"));
    return {};
}

std::optional<std::array<int, 12>> ChartCounts::monthly(Database &db, int year, const QString &measure)
{
    // Dates are stored in more than one form (2015-03-07, 2015/3/7, 2015年3月7日), so the year and
    // month are read in the program, as everywhere else, not by SQLite. There are few distinct dates
    // against many records: SQLite counts per stored date, and each date is read once.
    // Every form that reads as a date starts with its four-digit year, or with blanks, which sort
    // before any digit; so records that start otherwise are of other years and are left out before
    // they are grouped. The unary + compares the text as text, not as a number.
    const Condition where = monthlyMeasure(measure);
    RecordSet set = db.query(QStringLiteral("select addtime, count(*) from main_qzpt_com where id>0") + where.sql
            + QStringLiteral(" and (substr(addtime,1,4)=? or +addtime<?) group by addtime"),
        where.values + QVariantList { QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')), QStringLiteral("0") });
    if (!set.isOpen())
        return std::nullopt;
    std::array<int, 12> counts {};
    for (set.step(); !set.atEnd(); set.step()) {
        const QDate date = DateText::parse(set.text(0));
        if (date.isValid() && date.year() == year)
            counts[date.month() - 1] += set.integer(1);
    }
    return counts;
}

std::optional<ChartCounts::Range> ChartCounts::range(
    Database &db, const QDate &first, const QDate &last, const QString &measure)
{
    Range range;
    QString column;
    if (measure == QStringLiteral("是否到岗占比")) {
        column = QStringLiteral("yndg");
        range.yesName = QStringLiteral("已到岗");
        range.noName = QStringLiteral("未到岗");
    } else {
        column = QStringLiteral("yngs");
        range.yesName = QStringLiteral("已跟踪");
        range.noName = QStringLiteral("未跟踪");
    }
    // From the first day through the whole last day, as the dates read whatever their stored form: a
    // stored date carrying a time of day on the last day is inside, the day after is not.
    const Condition yes = yesCondition(column);
    QVariantList values = yes.values;
    const QString within = StoredDateRange::condition(first, last, values);
    RecordSet set = db.query(QStringLiteral("select coalesce(sum(case when ") + yes.sql
            + QStringLiteral(" then 1 else 0 end),0), count(*) from main_qzpt_com where ") + within,
        values);
    if (!set.isOpen())
        return std::nullopt;
    set.step();
    if (set.atEnd())
        return std::nullopt;
    range.yes = set.integer(0);
    range.no = set.integer(1) - range.yes;
    return range;
}
