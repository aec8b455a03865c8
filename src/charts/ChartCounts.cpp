#include "ChartCounts.h"

#include "RecordReading.h"

namespace ChartCounts {

MonthlyMeasure monthlyMeasure(const QString &caption)
{
    if (caption == QStringLiteral("到岗人数占比"))
        return MonthlyMeasure::Arrived;
    if (caption == QStringLiteral("未到岗人数占比"))
        return MonthlyMeasure::NotArrived;
    if (caption == QStringLiteral("录用跟踪占比"))
        return MonthlyMeasure::FollowedUp;
    if (caption == QStringLiteral("未录用跟踪占比"))
        return MonthlyMeasure::NotFollowedUp;
    return MonthlyMeasure::All;
}

StoreResult<std::array<int, 12>> monthly(RecordReading &store, int year, const QString &measure)
{
    return store.countMonthly(year, monthlyMeasure(measure));
}

StoreResult<Range> range(RecordReading &store, const QDate &first, const QDate &last, const QString &measure)
{
    Range range;
    RecordFields::Field flag;
    if (measure == QStringLiteral("是否到岗占比")) {
        flag = RecordFields::Arrived;
        range.yesName = QStringLiteral("已到岗");
        range.noName = QStringLiteral("未到岗");
    } else {
        flag = RecordFields::FollowedUp;
        range.yesName = QStringLiteral("已跟踪");
        range.noName = QStringLiteral("未跟踪");
    }
    const StoreResult<FlagCount> count = store.countRange(first, last, flag);
    if (!count)
        return StoreResult<Range>::failed(count.fault());
    range.yes = count->yes;
    range.no = count->no;
    return range;
}

} // namespace ChartCounts
