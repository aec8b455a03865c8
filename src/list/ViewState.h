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
    bool wholeTable = false; // every record is read: the reading tells what the file holds
    QString part0;
    // A text column's order is made in memory once the rows are read (newest first): the GB18030
    // bytes the rows hold are the same key as gbk(column) in the statement's order clause.
    int sortField = -1; // RecordRows::Field, or -1
    bool sortDescending = false;
};

namespace ListQueries {

QStringList viewEntries(); // the five entries of "查看状态"
QStringList searchFields(); // the six items of the field combo
bool isFilterView(const QString &view);
bool isFieldView(const QString &view);
QString dateRangeView();

// " order by …" for the sort state, as a statement would order the rows; text columns are ordered
// by the reload itself, with the same result.
QString orderClause(const ViewState &state);
// Captions of the twelve columns while a column is sorted; empty when the captions stay as they are.
QStringList sortedCaptions(const ViewState &state);
// A condition that a stored text equals value, in either the UTF-8 this program writes or the GBK
// bytes another tool may have stored, as text or as a BLOB: "cast(column as text) in (?,?)" with
// its two values.
QString equalsEither(const QString &column, QVariantList &values, const QString &value);
// A column's value as the text it is shown as: a BLOB compares with no text and LIKE never matches
// one, while the list shows its bytes as text.
QString storedText(const QString &column);

// The whole statement of a reload; first and last are the date boxes, read while the view is "时间".
ListQuery build(const ViewState &state, const QDate &first, const QDate &last);

// n of total as a whole percentage: the ratio rounded to two decimals, an exact half upwards.
int percent(int n, int total);
QString summary(int total, int arrived, int followedUp);

} // namespace ListQueries
