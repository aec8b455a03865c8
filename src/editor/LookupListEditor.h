#pragma once

#include "EditorSession.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The small window in which the user edits one lookup list file as a whole.
class LookupListEditor : public QDialog {
    Q_OBJECT
public:
    // Shows the list of the name ("主体", "邀约者" or "面试人"); after a save it refills the given combo
    // box of the record editor (none: nothing to refill) as that editor fills it, for its mode and
    // the value it prefers.
    LookupListEditor(EditorSession &session, const QString &listName, QComboBox *recordEditorCombo = nullptr,
        EditorMode mode = EditorMode::New, const QString &preferred = QString(), QWidget *parent = nullptr);

    // "保存": writes the box's text as the whole file, reports, refills the combo box and closes.
    void save();
    // The list is stored: the user is told, the record editor's box refilled, the window closed.
    void tellSaved();

private:
    void buildControls();
    void load();

    EditorSession &m_session;
    QComboBox *m_recordEditorCombo;
    const EditorMode m_mode;
    const QString m_preferred;
    const QString m_listName;
    QLabel *m_prompt = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_save = nullptr;
};
