/*
 * Forwards each prompt to the wrapped Prompts and changes only the folder in which a file dialog
 * starts. The wrapped object is held by reference, so it must outlive this one.
 */
#include "UserFolderPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

UserFolderPrompts::UserFolderPrompts(Prompts &shown, const QString &startFolder)
    : m_shown(shown)
    , m_startFolder(startFolder)
{
}

bool UserFolderPrompts::message(const QString &text, const QString &title, Icon icon, Buttons buttons)
{
    return m_shown.message(text, title, icon, buttons);
}

QString UserFolderPrompts::password(const QString &text, const QString &title)
{
    return m_shown.password(text, title);
}

QString UserFolderPrompts::chooseFile(const FileDialogRequest &request)
{
    FileDialogRequest inUserFolder = request;
    // This replaces any folder the caller put into the request; a filter not used before falls
    // back to the start folder. A cancelled dialog leaves the remembered folder as it was.
    inUserFolder.folder = m_lastFolders.value(request.filter, m_startFolder);
    const QString chosen = m_shown.chooseFile(inUserFolder);
    if (!chosen.isEmpty())
        m_lastFolders.insert(request.filter, QFileInfo(chosen).absolutePath());
    return chosen;
}

QString UserFolderPrompts::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
