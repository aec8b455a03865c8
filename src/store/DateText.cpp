#include "DateText.h"

namespace DateText {

namespace {
const char16_t *const weekdays[] = { u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日" };

// Reads a run of 1 to maxDigits ASCII digits starting at pos; returns -1 when there is none.
template <typename Char> int readNumber(const Char *s, qsizetype size, qsizetype &pos, int maxDigits)
{
    int value = 0;
    int digits = 0;
    while (pos < size && digits < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + int(s[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits == 0 ? -1 : value;
}

template <typename Char> bool isSpace(Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips one separator between year, month and day: '-', '/', '.', or cjk (年 after the year, 月
// after the month). Returns false when none is there.
bool skipSeparator(const char16_t *s, qsizetype size, qsizetype &pos, char16_t cjk)
{
    if (pos >= size)
        return false;
    if (s[pos] == '-' || s[pos] == '/' || s[pos] == '.' || s[pos] == cjk) {
        ++pos;
        return true;
    }
    return false;
}

// Years from 100 on, the range of the program's date boxes. Date text writes a year before 1000 with
// three digits, so those read as well; a year below 100 would render as text that no longer reads
// as a date (and two digits are a short form of a year, not year 15).
QDate makeDate(int year, int month, int day)
{
    return year < 100 ? QDate() : QDate(year, month, day);
}

QDate parseUtf16(const char16_t *s, qsizetype size, bool shortYears = false)
{
    qsizetype pos = 0;
    while (pos < size && isSpace(s[pos]))
        ++pos;
    const qsizetype yearStart = pos;
    int year = readNumber(s, size, pos, 4);
    if (year < 0)
        return QDate();
    // Spreadsheet programs write the year of this century with two digits (27年1月4日).
    if (shortYears && pos - yearStart == 2)
        year += 2000;
    if (!skipSeparator(s, size, pos, u'年'))
        return QDate();
    const int month = readNumber(s, size, pos, 2);
    if (month < 0 || !skipSeparator(s, size, pos, u'月'))
        return QDate();
    const int day = readNumber(s, size, pos, 2);
    if (day < 0)
        return QDate();
    if (pos < size && s[pos] == u'日')
        ++pos;
    // What follows must be nothing, or a time of day after a space or a 'T'.
    if (pos < size && !isSpace(s[pos]) && s[pos] != 'T')
        return QDate();
    return makeDate(year, month, day);
}
}

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const int year = date.year();
    if (year < 1000 || year > 9999) {
        const auto twoDigits = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
        return QString::number(year) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
            + twoDigits(date.day());
    }
    // Written digit by digit: an import writes one for every line.
    char16_t text[10];
    int n = 0;
    text[n++] = char16_t(u'0' + year / 1000);
    text[n++] = char16_t(u'0' + year / 100 % 10);
    text[n++] = char16_t(u'0' + year / 10 % 10);
    text[n++] = char16_t(u'0' + year % 10);
    text[n++] = u'-';
    text[n++] = char16_t(u'0' + date.month() / 10);
    text[n++] = char16_t(u'0' + date.month() % 10);
    text[n++] = u'-';
    text[n++] = char16_t(u'0' + date.day() / 10);
    text[n++] = char16_t(u'0' + date.day() % 10);
    return QString(reinterpret_cast<const QChar *>(text), n);
}

QString monthText(int month)
{
    if (month < 1 || month > 12)
        return QString();
    return QString::number(month) + QStringLiteral("月份");
}

QString monthText(const QDate &date)
{
    return date.isValid() ? monthText(date.month()) : QString();
}

QString weekdayText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QString::fromUtf16(weekdays[date.dayOfWeek() - 1]);
}

QDate parse(const QString &text)
{
    return parseUtf16(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

QDate parseSpreadsheet(const QString &text)
{
    return parseUtf16(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), true);
}

namespace {
// The stored form's YYYY-MM-DD in the first ten bytes (size at least ten), read digit by digit.
bool readStoredForm(const char *data, int &year, int &month, int &day)
{
    if (data[4] != '-' || data[7] != '-')
        return false;
    for (int i : { 0, 1, 2, 3, 5, 6, 8, 9 }) {
        if (data[i] < '0' || data[i] > '9')
            return false;
    }
    year = (data[0] - '0') * 1000 + (data[1] - '0') * 100 + (data[2] - '0') * 10 + (data[3] - '0');
    month = (data[5] - '0') * 10 + (data[6] - '0');
    day = (data[8] - '0') * 10 + (data[9] - '0');
    return true;
}
}

QDate parse(const char *data, qsizetype size)
{
    // The stored form, YYYY-MM-DD, is read without converting the text first.
    int year, month, day;
    if (size >= 10 && (size == 10 || data[10] == ' ' || data[10] == 'T') && readStoredForm(data, year, month, day))
        return makeDate(year, month, day);
    return parse(QString::fromUtf8(data, size));
}

int parsePacked(const char *data, qsizetype size)
{
    int year, month, day;
    if (size == 10 && readStoredForm(data, year, month, day))
        return year >= 100 && QDate::isValid(year, month, day) ? year * 10000 + month * 100 + day : 0;
    const QDate date = parse(data, size);
    return date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0;
}

} // namespace DateText
