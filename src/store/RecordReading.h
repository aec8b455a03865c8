#pragma once

#include "ReadingHook.h"
#include "RecordView.h"
#include "StoreResult.h"

#include <QDate>
#include <QList>

#include <array>
#include <functional>

// Reading the records: the views of the list, and the counts of the charts. Both stores read the
// same views in the same orders with the same counts.
class RecordReading {
public:
    virtual ~RecordReading() = default;

    // Reads the records of a view in its order, handing each to row. cancelled is asked now and
    // then; once it answers true the reading stops and says so. A reader that converts the texts
    // itself gives a hook: it is then told how the rows come (their texts' rule, a date order
    // newest first) and may be handed them all once more (ReadingHook).
    virtual ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook = nullptr)
        = 0;
    // Records of each month of the year that satisfy the measure, January first, each in the month
    // its stored date reads as, whatever form the date was stored in. When the store could not
    // count, its fault says why if the store knows (a lost connection).
    virtual StoreResult<std::array<int, 12>> countMonthly(int year, MonthlyMeasure measure) = 0;
    // Records dated from the first day through the whole last day, split by the flag (arrived or
    // followed up).
    virtual StoreResult<FlagCount> countRange(const QDate &first, const QDate &last, RecordFields::Field flag) = 0;
    // The records of the query's range per name and part of the range, with their flags counted:
    // the store groups them, the caller never reads the records. Each name and part once, in no
    // order; a group without records is not among them. A first day after the last holds none.
    virtual StoreResult<QList<GroupCount>> countGroups(const GroupCountQuery &query) = 0;
};
