#include "ListPlace.h"

#include "ListView.h"
#include "RecordListModel.h"
#include "RecordRows.h"

#include <QItemSelection>
#include <QItemSelectionModel>

#include <algorithm>
#include <vector>

void ListPlace::remember(const ListView &view, const RecordRows &rows)
{
    if (rows.isEmpty())
        return;
    forget();
    m_held = true;
    const QItemSelectionModel &selection = view.rowSelection();
    const QModelIndex current = selection.currentIndex();
    if (current.isValid() && current.row() < rows.size()) {
        m_current = rows.id(current.row());
        m_currentRow = current.row();
        m_currentColumn = current.column();
    }
    for (int row : selectedRows(selection))
        if (row < rows.size())
            m_selected.insert(rows.id(row));
    const ListView::Scroll scroll = view.scrolled();
    if (scroll.topRow >= 0 && scroll.topRow < rows.size()) {
        m_top = rows.id(scroll.topRow);
        m_topOffset = scroll.topOffset;
    }
    m_scroll = scroll.vertical;
    m_atTop = scroll.atTop;
    m_horizontalScroll = scroll.horizontal;
}

void ListPlace::restore(ListView &view, const RecordRows &rows, qint64 shown, bool sameView)
{
    if (!m_held && shown == 0)
        return;
    QItemSelectionModel *selected = &view.rowSelection();
    const QAbstractItemModel *model = selected->model();
    const int lastColumn = RecordListModel::ColumnCount - 1;
    int currentRow = -1;
    int topRow = -1;
    int shownRow = -1;
    QItemSelection selection;
    // Rows selected next to each other make one range: a range per row made every later look at the
    // selection (a paint among them) go through thousands.
    int runStart = -1;
    const auto endRun = [&](int end) {
        if (runStart >= 0)
            selection.select(model->index(runStart, 0), model->index(end - 1, lastColumn));
        runStart = -1;
    };
    for (int row = 0; row < rows.size(); ++row) {
        const qint64 id = rows.id(row);
        if (id == m_current)
            currentRow = row;
        if (id == m_top)
            topRow = row;
        if (shown != 0 && id == shown)
            shownRow = row;
        const bool keep = shown == 0 && !m_selected.isEmpty() && m_selected.contains(id);
        if (keep && runStart < 0)
            runStart = row;
        else if (!keep)
            endRun(row);
    }
    endRun(rows.size());
    if (shown != 0) {
        // The record saved, or the one after those deleted. One that left the view (a save that
        // took it out of a filter) leaves the row that came after it in its place.
        currentRow = shownRow >= 0 ? shownRow : std::min(m_currentRow, rows.size() - 1);
        if (currentRow >= 0)
            selection.select(model->index(currentRow, 0), model->index(currentRow, lastColumn));
    }
    if (currentRow >= 0)
        selected->setCurrentIndex(model->index(currentRow, m_currentColumn), QItemSelectionModel::NoUpdate);
    selected->select(selection, QItemSelectionModel::ClearAndSelect);

    ListView::Scroll scroll;
    scroll.horizontal = m_horizontalScroll;
    if (!sameView || m_atTop) {
        // A view read at its top stays there: records added above the first come into sight.
        scroll.atTop = true;
    } else if (topRow >= 0) {
        scroll.topRow = topRow;
        scroll.topOffset = m_topOffset;
    } else {
        // The record at the top is gone: the view stays where it was.
        scroll.vertical = m_scroll;
    }
    view.scrollBack(scroll);
    if (!sameView && currentRow >= 0)
        view.showCell(currentRow, m_currentColumn, true);
    if (shown != 0 && currentRow >= 0)
        view.showCell(currentRow, m_currentColumn, false);
    forget();
}

QList<int> ListPlace::selectedRows(const QItemSelectionModel &selection)
{
    // The list selects whole rows: each range spans the columns of its rows.
    std::vector<int> rows;
    for (const QItemSelectionRange &range : selection.selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return QList<int>(rows.cbegin(), rows.cend());
}

qint64 ListPlace::followingRecord(const RecordRows &rows, const QList<int> &selected)
{
    if (selected.isEmpty())
        return 0;
    const QSet<int> gone(selected.cbegin(), selected.cend());
    const int last = *std::max_element(selected.cbegin(), selected.cend());
    for (int row = last + 1; row < rows.size(); ++row)
        if (!gone.contains(row))
            return rows.id(row);
    for (int row = std::min(last, rows.size()) - 1; row >= 0; --row)
        if (!gone.contains(row))
            return rows.id(row);
    return 0;
}
