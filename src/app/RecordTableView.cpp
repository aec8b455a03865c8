#include "RecordTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>

RecordTableView::RecordTableView(QWidget *parent)
    : QTableView(parent)
{
}

ListView::Scroll RecordTableView::scrolled() const
{
    Scroll scroll;
    scroll.topRow = rowAt(0);
    if (scroll.topRow >= 0)
        scroll.topOffset = rowViewportPosition(scroll.topRow);
    scroll.vertical = verticalScrollBar()->value();
    scroll.atTop = scroll.vertical == verticalScrollBar()->minimum();
    scroll.horizontal = horizontalScrollBar()->value();
    return scroll;
}

void RecordTableView::scrollBack(const Scroll &scroll)
{
    // The scroll bars learn the new number of rows at the next layout, which a scroll made now would
    // come before.
    doItemsLayout();
    QScrollBar *vertical = verticalScrollBar();
    if (scroll.atTop)
        vertical->setValue(vertical->minimum());
    else if (scroll.topRow >= 0)
        // The bar counts rows, or pixels where the table scrolls by pixel.
        vertical->setValue(verticalScrollMode() == ScrollPerItem
                ? scroll.topRow
                : verticalHeader()->sectionPosition(scroll.topRow) - scroll.topOffset);
    else
        vertical->setValue(scroll.vertical);
    horizontalScrollBar()->setValue(scroll.horizontal);
}

void RecordTableView::showCell(int row, int column, bool centred)
{
    scrollTo(model()->index(row, column), centred ? PositionAtCenter : EnsureVisible);
}

QModelIndex RecordTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The id column is kept at width 0. A key that lands on it (Home, or Left from the first column
    // in sight) lands on the first column with a width instead: a cell of no width has no place on
    // the screen, and Shift+Home could not extend the selection from it.
    const QModelIndex index = QTableView::moveCursor(action, modifiers);
    if (!index.isValid() || columnWidth(index.column()) > 0)
        return index;
    for (int column = index.column() + 1; column < model()->columnCount(rootIndex()); ++column) {
        if (!isColumnHidden(column) && columnWidth(column) > 0)
            return model()->index(index.row(), column, rootIndex());
    }
    return index;
}

QItemSelectionModel::SelectionFlags RecordTableView::selectionCommand(
    const QModelIndex &index, const QEvent *event) const
{
    // Qt lets Ctrl with every moving key move the current row alone, so that Ctrl+Space can add rows
    // one by one. With the arrow keys the selection stays near; Ctrl+Home/End and Ctrl+Page Up/Down
    // jump out of its sight, so they select (Shift: extend) as the same key without Ctrl does.
    if (event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (key->modifiers() & Qt::ControlModifier) {
                const QKeyEvent withoutControl(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier,
                    key->text(), key->isAutoRepeat(), key->count());
                return QTableView::selectionCommand(index, &withoutControl);
            }
            break;
        default:
            break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

void RecordTableView::showSelection()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), current.parent())) {
        scrollTo(current);
        return;
    }
    // From the ranges: a row at a time, tens of thousands of rows picked one by one took minutes.
    int first = -1;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    if (first >= 0)
        scrollTo(model()->index(first, 1, rootIndex()));
}

void RecordTableView::showCurrentRow()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}
