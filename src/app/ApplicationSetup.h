#pragma once

// What the program sets on the application before its first window: the names that place an
// installed copy's data folder, the desktop entry and icon every window shows, and the font.
class ApplicationSetup {
public:
    // Call once the QApplication exists.
    static void apply();
};
