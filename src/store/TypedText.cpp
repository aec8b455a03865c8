/*
 * Two independent text filters without shared state; each returns a new string and leaves its
 * argument unchanged.
 */
#include "TypedText.h"

namespace TypedText {

QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    // Stopping at first keeps the length from going negative: three spaces give 3 and 3, an empty
    // result.
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QString halfWidthDigits(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    }
    return result;
}

} // namespace TypedText
