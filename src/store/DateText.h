#pragma once

#include <QDate>
#include <QString>

// The three renderings of a record's date, and the reading of a date typed or stored as text.
namespace DateText {

// 2015-03-07: year without leading zeros, two-digit month and day.
QString dateText(const QDate &date);
// 3月份, 12月份.
QString monthText(const QDate &date);
QString monthText(int month);
// 周一 … 周六, 周日.
QString weekdayText(const QDate &date);

// Reads date text and the forms users type in spreadsheets: 2015-3-7, 2015/3/7, 2015.3.7,
// 2015年3月7日, each optionally followed by a time of day. The year has three or four digits and is
// 100 or later, so every date read renders as date text that reads back. Anything else gives an
// invalid date.
QDate parse(const QString &text);
// What parse reads, and the same forms with a two-digit year, taken as 20YY (27年1月4日, 27/1/4,
// 27-1-4, 27.1.4), as LibreOffice Calc, Excel and WPS write dates in a Chinese locale. A text that
// names no year (1月8日) is no date: the year it meant cannot be known.
QDate parseSpreadsheet(const QString &text);
QDate parse(const char *data, qsizetype size);
// The same date as year * 10000 + month * 100 + day, 0 for none: the stored form is read without
// going through a QDate.
int parsePacked(const char *data, qsizetype size);

} // namespace DateText
