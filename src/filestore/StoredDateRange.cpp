#include "StoredDateRange.h"

namespace {

qint64 packed(const QDate &date)
{
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

QString fourDigits(int year)
{
    return QString::number(year).rightJustified(4, QLatin1Char('0'));
}

}

namespace StoredDateRange {

QString condition(const QDate &first, const QDate &last, QVariantList &values)
{
    const QString within = QStringLiteral("storeddate(addtime) between ? and ?");
    const QVariantList bounds { packed(first), packed(last) };
    if (!first.isValid() || !last.isValid() || first.year() < 1000 || last.year() > 9998) {
        values << bounds;
        return QStringLiteral("(") + within + QStringLiteral(")");
    }
    // Reading a date costs a call per record, so the plain text comparisons come first and let
    // through only what can read as a date of these years: a text that starts with one of the years
    // (every form that reads as a date of a year from 1000 on starts with its four digits), one that
    // starts with blanks (which sort before any digit), a number and a BLOB of bytes. The records of
    // other years, most of a large table, never reach the call. The unary + compares the column as
    // text, apart from its numeric affinity.
    values << QStringLiteral("0") << fourDigits(first.year()) << fourDigits(last.year() + 1) << QStringLiteral("")
           << bounds;
    return QStringLiteral("((+addtime < ? or (+addtime >= ? and +addtime < ?) or +addtime >= cast(? as blob)) and ")
        + within + QStringLiteral(")");
}

} // namespace StoredDateRange
