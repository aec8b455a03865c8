#pragma once

class QDateEdit;

// The program's date boxes: year-month-day with a drop-down calendar, over every date a record can
// carry and the list can show, not only those from Qt's default minimum of 1752-09-14 on.
namespace DatePicker {

// Sets up a date box: display format, calendar, full-width digits read as digits, and the range
// from 100-01-01 (the earliest a QDateEdit takes) to 9999-12-31.
void setUp(QDateEdit *edit);

} // namespace DatePicker
