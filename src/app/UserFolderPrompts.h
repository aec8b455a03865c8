#pragma once

#include "Prompts.h"

#include <QHash>

// The file dialogs of an installed copy open where the user keeps files. Its run directory is a
// hidden data folder that a user would never find again, so the export, import and backup dialogs
// start in the documents folder and then open in the folder last chosen in a dialog of the same
// kind (the same filter) during this run. Message boxes pass through unchanged.
class UserFolderPrompts : public Prompts {
public:
    // shown: the prompts that show the dialogs; startFolder: where a kind of dialog opens first.
    UserFolderPrompts(Prompts &shown, const QString &startFolder);

    bool message(const QString &text, const QString &title, Icon icon, Buttons buttons = Buttons::Ok) override;
    QString chooseFile(const FileDialogRequest &request) override;
    QString password(const QString &text, const QString &title) override;

    // The folder the desktop names the user's documents folder; the home folder where it is missing.
    static QString documentsFolder();

private:
    Prompts &m_shown;
    QString m_startFolder;
    QHash<QString, QString> m_lastFolders; // by the dialog's filter
};
