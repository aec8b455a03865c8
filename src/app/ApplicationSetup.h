#pragma once

// What the program sets on the application before its first window: the names that place an
// installed copy's data folder, the desktop entry and icon every window shows, the font, and the
// Chinese of the dialogs that Qt draws.
class ApplicationSetup {
public:
    // Call once the QApplication exists.
    static void apply();
    // The names alone, which place an installed copy's data folder: ~/.local/share/Yuanfan/recruitment
    // on Linux, %LOCALAPPDATA%\Yuanfan\recruitment on Windows. They may be set before there is an
    // application object, as the data folder's server.ini is read before the program makes one.
    static void applyNames();
    // Installs Qt's own Chinese texts (buttons and dialogs that Qt draws). False when the catalogue is
    // missing: those texts then stay English.
    static bool loadQtTranslations();
};
