/*
 * Turns the list's state into what a reload needs and into the Chinese texts shown with it. One
 * table of captions and views feeds the four lookups between them, so a changed caption reaches
 * both directions. A header click enters the state through clickHeader; build then translates that
 * state into a ListReading, and sortedCaptions marks the same column with an arrow. Nothing is
 * kept here between calls: the state and the dates come in as arguments.
 */
#include "ViewState.h"

#include "ListColumn.h"
#include "RecordListModel.h"
#include "WholePercent.h"

namespace {

// Two digits each for year, month and day: 5 March 2024 becomes 24年03月05日.
QString rangeDate(const QDate &date)
{
    return date.toString(QStringLiteral("yy年MM月dd日"));
}

struct Entry {
    const char16_t *caption;
    ViewKind kind;
};
// entryViews and viewEntries both walk this table in order, so an index means the same entry in
// their two lists. FieldSearch and DateRange have no row, which is why entryOfView answers them
// with a null string.
const Entry entries[] = {
    { u"所有信息", ViewKind::All },
    { u"已到岗", ViewKind::Arrived },
    { u"未到岗", ViewKind::NotArrived },
    { u"已录用跟踪", ViewKind::FollowedUp },
    { u"未录用跟踪", ViewKind::NotFollowedUp },
};

}

// Starting from another column, clicks on 3, 3, 3 and 5 give descending, ascending, descending,
// descending. The new state is stored even when the result is false, as for column 0.
bool ViewState::clickHeader(int column)
{
    if (column == sortColumn && sortDirection == SortDirection::Descending)
        sortDirection = SortDirection::Ascending;
    else
        sortDirection = SortDirection::Descending;
    // Stored after the test above, which needs the column of the click before.
    sortColumn = column;
    return sortColumn > 0;
}

namespace ListViews {

std::vector<ViewKind> entryViews()
{
    std::vector<ViewKind> kinds;
    for (const Entry &entry : entries)
        kinds.push_back(entry.kind);
    return kinds;
}

QStringList viewEntries()
{
    QStringList captions;
    for (const Entry &entry : entries)
        captions << QString::fromUtf16(entry.caption);
    return captions;
}

// The text must match a caption exactly; anything else gives nullopt.
std::optional<ViewKind> viewOfEntry(const QString &entry)
{
    for (const Entry &e : entries) {
        if (entry == QString::fromUtf16(e.caption))
            return e.kind;
    }
    return std::nullopt;
}

QString entryOfView(ViewKind kind)
{
    for (const Entry &e : entries) {
        if (e.kind == kind)
            return QString::fromUtf16(e.caption);
    }
    return QString();
}

std::vector<RecordFields::Field> searchFields()
{
    return { RecordFields::Entity, RecordFields::Inviter, RecordFields::Applicant, RecordFields::Telephone,
        RecordFields::Interviewer, RecordFields::Remark };
}

QString searchCaption(RecordFields::Field field)
{
    // The remark's column caption names the reason for not arriving; the search names it shortly.
    return field == RecordFields::Remark ? QStringLiteral("备注") : RecordFields::caption(field);
}

QStringList sortedCaptions(const ViewState &state)
{
    // This test also guards the index into the captions below.
    if (state.sortColumn <= ListColumn::Id || state.sortColumn >= ListColumn::Count)
        return {};
    // Starting from the design captions keeps the arrow of an earlier sort out of the new texts.
    QStringList captions = RecordListModel::designCaptions();
    QString sorted = captions[state.sortColumn];
    if (state.sortColumn == ListColumn::Arrived)
        sorted = QStringLiteral("到岗");
    else if (state.sortColumn == ListColumn::FollowedUp)
        sorted = QStringLiteral("录用");
    captions[state.sortColumn]
        = sorted + (state.sortDirection == SortDirection::Descending ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
    return captions;
}

ListReading build(const ViewState &state, const QDate &first, const QDate &last)
{
    ListReading reading;
    reading.view.kind = state.kind;
    if (state.kind == ViewKind::FieldSearch) {
        reading.view.searchField = state.searchField;
        reading.view.searchText = state.searchText;
        reading.isSearch = true;
        reading.part0 = QStringLiteral("根据") + searchCaption(state.searchField) + QStringLiteral("，搜索：")
            + state.searchText + QStringLiteral(" 的结果");
    } else if (state.kind == ViewKind::DateRange) {
        reading.view.first = first;
        reading.view.last = last;
        reading.isSearch = true;
        reading.part0 = QStringLiteral("从") + rangeDate(first) + QStringLiteral("到") + rangeDate(last)
            + QStringLiteral("的信息");
    }
    // The month, date and weekday columns are ordered by the store, the text columns by the list
    // itself once the rows are read newest first.
    switch (state.sortColumn) {
    case ListColumn::Month:
        reading.view.order = StoredOrder::Month;
        break;
    case ListColumn::Date:
        reading.view.order = StoredOrder::Date;
        break;
    case ListColumn::Weekday:
        reading.view.order = StoredOrder::Weekday;
        break;
    default:
        // A column without a text field gives a negative number here, so sortField stays -1 and
        // the view's order keeps its default.
        if (ListColumn::textOf(state.sortColumn) >= 0) {
            reading.sortField = ListColumn::textOf(state.sortColumn);
            reading.sortDescending = state.sortDirection == SortDirection::Descending;
        }
    }
    reading.view.direction = state.sortDirection;
    return reading;
}

int percent(int n, int total)
{
    return wholePercent(n, total);
}

QString summary(int total, int arrived, int followedUp)
{
    // The early return also keeps a zero total away from the percentages. With 4 in total, 1
    // arrived and 2 followed up, the text says 25% and 50%.
    if (total <= 0)
        return QStringLiteral("欢迎使用《远帆招聘通》");
    return QStringLiteral("当前共：") + QString::number(total) + QStringLiteral("人，到岗的有：")
        + QString::number(arrived) + QStringLiteral("人（占总人数的") + QString::number(percent(arrived, total))
        + QStringLiteral("%），录用跟踪的有：") + QString::number(followedUp) + QStringLiteral("人（占总人数的")
        + QString::number(percent(followedUp, total)) + QStringLiteral("%）");
}

} // namespace ListViews
