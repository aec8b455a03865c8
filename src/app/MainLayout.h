#pragma once

// Where the main window's resizable controls go for an outer window size of W by H: the record list
// keeps 19 pixels to the right and 148 in height, the remark's column takes every extra pixel of width, the
// title label hides below 1000 pixels, and the status bar's part 1 stays 750 wide. Widths the rule
// would make negative in a very narrow window are held at 0.
struct MainLayout {
    int listWidth = 0;
    int listHeight = 0;
    int remarkWidth = 0;
    bool titleVisible = false;
    int titleLeft = 0;
    int part0Width = 0;
    int part1Width = 0;

    static MainLayout forWindow(int width, int height);
    // What the remark's column takes of a list listWidth wide: what the list's frame, its vertical
    // scroll bar and the other columns (ListColumn::width) leave.
    static int remarkWidthOf(int listWidth);
};
