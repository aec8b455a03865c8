#pragma once

#include "Record.h"
#include "StoreFault.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <array>

// Which records a list shows.
enum class ViewKind {
    All,
    Arrived, // 是否到岗 is 是
    NotArrived, // 是否到岗 is anything else, NULL included
    FollowedUp, // 录用跟踪 is 是
    NotFollowedUp,
    DateRange, // dated from the first day through the whole last day
    FieldSearch, // a text field contains the search text
};

enum class SortDirection { Descending, Ascending };

// The orders a store reads records in. Text fields are not among them: the list orders those
// itself once the rows are read, by the same GBK key.
enum class StoredOrder { Newest, Month, Date, Weekday };

// What one reading of a list asks of the store.
struct RecordView {
    ViewKind kind = ViewKind::All;
    RecordFields::Field searchField = RecordFields::Entity; // FieldSearch
    QString searchText; // FieldSearch: % and _ act as wildcards, as in every search of the program
    QDate first; // DateRange
    QDate last;
    StoredOrder order = StoredOrder::Newest;
    SortDirection direction = SortDirection::Descending; // records with equal keys: newest first

    // Whether the view is every record, in whatever order.
    bool isWholeTable() const { return kind == ViewKind::All; }
};

// One record as the store holds it: its id and the stored bytes of its fields, valid only during
// the call that hands the row over. A value whose data() is null is NULL. The bytes are UTF-8 as
// this program writes them, or GBK as an older one may have.
struct StoredRow {
    qint64 id = 0;
    qint64 version = 0; // the server's count of the record's saves; 0 where the store keeps none
    std::array<QByteArrayView, RecordFields::Count> fields; // by RecordFields::Field
};

// How a reading of a view ended.
struct ViewReading {
    bool ok = false; // false: the reading could not run or stopped on a fault of the store
    bool cancelled = false; // the caller asked it to stop before the rows were all read
    StoreFault fault = StoreFault::None; // why it could not run or stopped; None when it was cancelled
};

// What a monthly chart counts: every record or those of one flag's value.
enum class MonthlyMeasure { All, Arrived, NotArrived, FollowedUp, NotFollowedUp };

// The view of the records a measure counts, so that a store writes the condition of each view once.
inline RecordView measuredView(MonthlyMeasure measure)
{
    RecordView view;
    switch (measure) {
    case MonthlyMeasure::All:
        break;
    case MonthlyMeasure::Arrived:
        view.kind = ViewKind::Arrived;
        break;
    case MonthlyMeasure::NotArrived:
        view.kind = ViewKind::NotArrived;
        break;
    case MonthlyMeasure::FollowedUp:
        view.kind = ViewKind::FollowedUp;
        break;
    case MonthlyMeasure::NotFollowedUp:
        view.kind = ViewKind::NotFollowedUp;
        break;
    }
    return view;
}

// The records of a range split by a flag.
struct FlagCount {
    int yes = 0;
    int no = 0; // anything but 是, NULL included
};

// How a count of groups splits the range's records in time: not at all, by month, by day.
enum class CountSplit { Whole, Month, Day };

// What a count of groups asks: the records dated from the first day through the whole last day
// (read as the list reads their dates), per name of one field or all as one group, per split.
struct GroupCountQuery {
    QDate first;
    QDate last;
    bool byName = true; // false: every record in one group, whose name is empty
    RecordFields::Field nameField = RecordFields::Inviter;
    CountSplit split = CountSplit::Whole;
};

// The records of one group and one part of the range, and how many of them count as yes for each
// flag (exactly 是, as everywhere in the program).
struct GroupCount {
    QString name; // as the list shows it; empty for an empty name and for NULL alike
    int period = 0; // Whole: 0; Month: year * 100 + month; Day: year * 10000 + month * 100 + day
    int records = 0;
    int arrived = 0;
    int followedUp = 0;
};
