#pragma once

#include <QString>

// Settings of a file dialog: its title, filters ("*.csv", or "*.csv;;*.xlsx" for a choice of two), the
// filter chosen at first, default suffix ("csv" or empty), the folder it opens in and the file name
// it offers.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString filter;
    QString selectedFilter; // empty: the first
    QString defaultSuffix;
    QString folder;
    QString fileName;
};

// Every message box and file dialog of the program goes through this seam: the program shows real
// ones, tests answer from a script and keep what was shown.
class Prompts {
public:
    enum class Icon { None, Error, Question, Information };
    enum class Buttons { Ok, OkCancel };

    virtual ~Prompts();

    // Returns true when the user chose OK.
    virtual bool message(const QString &text, const QString &title, Icon icon, Buttons buttons = Buttons::Ok) = 0;
    // Returns the chosen full path, or an empty text when the user cancelled.
    virtual QString chooseFile(const FileDialogRequest &request) = 0;
    // Asks for a password, its characters hidden: the text typed, or a null text when the user
    // cancelled. A seam that cannot ask answers as if cancelled.
    virtual QString password(const QString &text, const QString &title);
};
