/*
 * Derives control sizes and positions purely from the outer window size.
 */
#include "MainLayout.h"

#include <algorithm>

MainLayout MainLayout::forWindow(int width, int height)
{
    MainLayout layout;
    layout.listWidth = std::max(0, width - 19);
    layout.listHeight = std::max(0, height - 148);
    layout.column10Width = std::max(0, layout.listWidth - 785);
    layout.titleVisible = width >= 1000;
    // Not clamped: it goes negative only below 320, where titleVisible is false.
    layout.titleLeft = width - 320;
    layout.part0Width = std::max(0, width - 750);
    layout.part1Width = 750;
    return layout;
}
