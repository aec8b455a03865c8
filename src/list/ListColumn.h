#pragma once

#include "Record.h"

#include <QString>

// The record list's columns: the id (kept zero pixels wide), the month, date and weekday the stored
// date reads as, then the record's texts in the order of RecordFields. An export line holds the
// columns from Month on: column Month + c shows place c of the line (RecordFields::exportColumn).
namespace ListColumn {

enum Column {
    Id,
    Month,
    Date,
    Weekday,
    Entity = Month + RecordFields::exportColumn(RecordFields::Entity),
    Inviter = Month + RecordFields::exportColumn(RecordFields::Inviter),
    Applicant = Month + RecordFields::exportColumn(RecordFields::Applicant),
    Telephone = Month + RecordFields::exportColumn(RecordFields::Telephone),
    Interviewer = Month + RecordFields::exportColumn(RecordFields::Interviewer),
    Arrived = Month + RecordFields::exportColumn(RecordFields::Arrived),
    Remark = Month + RecordFields::exportColumn(RecordFields::Remark),
    FollowedUp = Month + RecordFields::exportColumn(RecordFields::FollowedUp),
    Count = RecordFields::Count + 3
};
static_assert(Month + RecordFields::ExportCount == Count, "the columns from Month on are an export line's");
static_assert(Month + RecordFields::exportColumn(RecordFields::Date) == Date, "the date's column is an export line's");

// The column that shows a field of the record: the date's own column for the date.
constexpr int ofField(RecordFields::Field field)
{
    return Month + RecordFields::exportColumn(field);
}

// The field a column shows; RecordFields::Count for the id, the month and the weekday.
constexpr RecordFields::Field fieldOf(int column)
{
    return column > Id && column < Count ? RecordFields::exportField(column - Month) : RecordFields::Count;
}

// The stored text a column shows, counted as RecordRows::Field (0 for 主体); -1 for the id and
// the three columns of the date.
constexpr int textOf(int column)
{
    return column > Weekday && column < Count ? fieldOf(column) - 1 : -1;
}
static_assert(textOf(Entity) == 0 && fieldOf(Weekday + 1) == RecordFields::Date + 1, "the texts follow the date");

// id, 月份, 日期, 星期, then the fields' captions.
inline QString caption(int column)
{
    return column == Id ? QStringLiteral("id") : RecordFields::exportCaption(column - Month);
}

// Pixels at scale 1: the id none, the month and weekday their own, a field's from RecordFields (the
// remark's is its least: it takes what the window leaves the others).
inline int width(int column)
{
    return column == Id   ? 0
        : column == Month ? 60
        : column == Weekday ? 70
                            : RecordFields::listWidth(fieldOf(column));
}

} // namespace ListColumn
