#pragma once

#include "Record.h"

// The record list's twelve columns: the id (kept zero pixels wide), the month, date and weekday the
// stored date reads as, then the record's eight texts in the order of RecordFields. An export line
// holds the columns from Month on.
namespace ListColumn {

enum Column {
    Id,
    Month,
    Date,
    Weekday,
    Entity,
    Inviter,
    Applicant,
    Telephone,
    Interviewer,
    Arrived,
    Remark,
    FollowedUp,
    Count
};

// The column that shows a field of the record: the date's own column for the date.
constexpr int ofField(RecordFields::Field field)
{
    return field == RecordFields::Date ? Date : Entity + (field - RecordFields::Entity);
}

// The stored text a column shows, counted as RecordRows::Field (0 for 主体); -1 for the id and
// the three columns of the date.
constexpr int textOf(int column)
{
    return column >= Entity && column <= FollowedUp ? column - Entity : -1;
}

} // namespace ListColumn
