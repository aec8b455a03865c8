/*
 * Maps each fault to its reason text; StoreRefused leaves the switch and shares the final return
 * with a value outside the enum.
 */
#include "ImportFailure.h"

QString ImportFailure::reasonText(LineFault fault)
{
    switch (fault) {
    case LineFault::MissingFields:
        return QStringLiteral("缺少字段");
    case LineFault::UnreadableDate:
        return QStringLiteral("日期无法识别");
    case LineFault::SingleQuote:
        return QStringLiteral("含有单引号");
    case LineFault::StoreRefused:
        break;
    }
    return QStringLiteral("数据库写入失败");
}
