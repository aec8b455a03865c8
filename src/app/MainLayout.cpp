/*
 * Computes control sizes and positions from the outer window size by plain arithmetic, touching no
 * widget.
 */
#include "MainLayout.h"

#include "ListColumn.h"

#include <algorithm>

MainLayout MainLayout::forWindow(int width, int height)
{
    MainLayout layout;
    // A 1021 by 700 window gives a list of 1002 by 552.
    layout.listWidth = std::max(0, width - 19);
    layout.listHeight = std::max(0, height - 148);
    layout.remarkWidth = remarkWidthOf(layout.listWidth);
    layout.titleVisible = width >= 1000;
    layout.titleLeft = width - 320;
    layout.part0Width = std::max(0, width - 750);
    layout.part1Width = 750;
    return layout;
}

int MainLayout::remarkWidthOf(int listWidth)
{
    // The list's frame and its vertical scroll bar take 25 pixels.
    int width = listWidth - 25;
    // The remark's own column subtracts 0, because its width is the result.
    for (int c = 0; c < ListColumn::Count; ++c)
        width -= c == ListColumn::Remark ? 0 : ListColumn::width(c);
    return std::max(0, width);
}
