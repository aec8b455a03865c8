#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// The condition that a record's stored date falls on a day from first through last. Dates are stored
// in more than one form (2015-03-07, 2015-03-07 10:00, 2015/3/7, 2015年3月7日), and only the first
// sorts as text in date order: '2015/3/7' comes after '2015-12-31'. So the stored date is read as
// the list reads it, by storeddate() of the database, and a record lands in the range of the day the
// list shows for it; a record whose date does not read as a date is in no range.
namespace StoredDateRange {

// "(…)" over the column addtime, with its values appended to values in order. A first day after
// the last day holds no record.
QString condition(const QDate &first, const QDate &last, QVariantList &values);

} // namespace StoredDateRange
