#pragma once

#include "RecordView.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the record list shows and in which order. It lives for the whole run, so every reload after
// a save, a deletion, an import or another sort repeats the same selection in the same order.
struct ViewState {
    ViewKind kind = ViewKind::All;
    RecordFields::Field searchField = RecordFields::Entity; // while kind is FieldSearch
    QString searchText;
    int sortColumn = 0; // the list column sorted by (ListColumn); Id: newest first
    SortDirection sortDirection = SortDirection::Descending;

    // A column-header click: the first click sorts descending, the next ascending, and so on; a
    // click on another column starts it descending. Returns whether the list is to be reloaded.
    bool clickHeader(int column);
};

// One reload: what it asks of the store, and the texts its selection writes.
struct ListReading {
    RecordView view;
    bool isSearch = false; // a field or date-range search: part 0 is written by the reload
    QString part0;
    // A text column's order is made in memory once the rows are read (newest first), by the GB18030
    // bytes the rows hold.
    int sortField = -1; // RecordRows::Field, or -1
    bool sortDescending = false;
};

namespace ListViews {

// The five entries of "查看状态" in their order, and the view of each.
std::vector<ViewKind> entryViews();
QStringList viewEntries();
std::optional<ViewKind> viewOfEntry(const QString &entry);
QString entryOfView(ViewKind kind); // empty for a search
// The six fields of the search combo in their order, and the caption each is shown by there.
std::vector<RecordFields::Field> searchFields();
QString searchCaption(RecordFields::Field field);

// Captions of the list's columns while a column is sorted; empty when the captions stay as they are.
QStringList sortedCaptions(const ViewState &state);

// A reload of the state; first and last are the date boxes, read while the view is a date range.
ListReading build(const ViewState &state, const QDate &first, const QDate &last);

// n of total as a whole percentage: the ratio rounded to two decimals, an exact half upwards.
int percent(int n, int total);
QString summary(int total, int arrived, int followedUp);

} // namespace ListViews
