#pragma once

class QItemSelectionModel;

// The table that shows the list, as the list keeps the user's place in it across a reload (ListPlace):
// its selection, and where it is scrolled to. The window's table is one (RecordTableView); the list
// itself knows no widget.
class ListView {
public:
    // Where the table stands: the row at its top and how far that row's top is above the table's
    // (-1: no row), the scroll bars' values, and whether it is scrolled to its top.
    struct Scroll {
        int topRow = -1;
        int topOffset = 0;
        int vertical = 0;
        bool atTop = false;
        int horizontal = 0;
    };

    virtual ~ListView() = default;

    virtual QItemSelectionModel &rowSelection() const = 0;
    virtual Scroll scrolled() const = 0;
    // Lays out the rows the model holds now (the scroll bars learn their number only then), and
    // scrolls: to the top when atTop; else with topRow at the top, topOffset above it; else to the
    // vertical value. The horizontal value in every case.
    virtual void scrollBack(const Scroll &scroll) = 0;
    // Scrolls the row of the cell into sight: in the middle of the table when centred.
    virtual void showCell(int row, int column, bool centred) = 0;
};
