#pragma once

#include "ListView.h"

#include <QTableView>

// The record list's table. Its keys never leave the selection on a row the user cannot see: the
// commands of the list (Delete, export of the selection) act on the selected rows, so a key that
// jumps far away takes the selection along. It is the list's view, whose place every reload keeps.
class RecordTableView : public QTableView, public ListView {
    Q_OBJECT
public:
    explicit RecordTableView(QWidget *parent = nullptr);

    // Scrolls the list so that the rows a command acts on are in sight: the current row when it is
    // selected, otherwise the first selected row. A list already showing it does not move.
    void showSelection();
    // Scrolls the current row into sight (a wheel or the scroll bar may have moved it out).
    void showCurrentRow();

    QItemSelectionModel &rowSelection() const override { return *selectionModel(); }
    Scroll scrolled() const override;
    void scrollBack(const Scroll &scroll) override;
    void showCell(int row, int column, bool centred) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;
};
