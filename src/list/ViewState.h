#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the record list shows and in which order. It lives for the whole run, so every reload after
// a save, a deletion, an import or another sort repeats the same selection in the same order.
struct ViewState {
    // Empty for all records, a view filter ("已到岗" …), "时间" for the date range, or a field name
    // ("主体" …) for a field search.
    QString view;
    QString searchText;
    int sortColumn = 0; // 0: newest first
    int sortDirection = 0; // 0 descending, 1 ascending

    // A column-header click: the first click sorts descending, the next ascending, and so on; a
    // click on another column starts it descending. Returns whether the list is to be reloaded.
    bool clickHeader(int column);
};

// One reload's statement with its values, and the texts its selection writes.
struct ListQuery {
    QString sql;
    QVariantList values;
    bool isSearch = false; // a field or date-range search: part 0 is written by the reload
    QString part0;
};

namespace ListQueries {

QStringList viewEntries(); // the five entries of "查看状态"
QStringList searchFields(); // the six items of the field combo
bool isFilterView(const QString &view);
bool isFieldView(const QString &view);
QString dateRangeView();

// " order by …" for the sort state.
QString orderClause(const ViewState &state);
// Captions of the twelve columns while a column is sorted; empty when the captions stay as they are.
QStringList sortedCaptions(const ViewState &state);
// The whole statement of a reload; first and last are the date boxes, read while the view is "时间".
ListQuery build(const ViewState &state, const QDate &first, const QDate &last);

// n of total as a whole percentage: the ratio rounded to two decimals, an exact half upwards.
int percent(int n, int total);
QString summary(int total, int arrived, int followedUp);

} // namespace ListQueries
