#pragma once

#include "ChangeFeed.h"
#include "RecordRows.h"
#include "ViewState.h"

// Applies what changed to the rows a list holds, so that they are what a whole reading of the view
// would give, row for row: every changed record leaves its place and those still in the view go
// where the view's order puts them.
namespace ChangeMerge {

// Whether the list can place a record in the reading's order itself: the newest first, a text
// column, the date's stored text. Month and weekday are keys the server reads from a date.
bool keepsOrder(const ListReading &reading);
// The rows held with the changes applied, in the reading's order.
RecordRows apply(const RecordRows &held, const RecordChanges &changes, const ListReading &reading);

} // namespace ChangeMerge
