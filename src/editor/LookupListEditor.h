#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct EditorSession;

// The small window in which the user edits one lookup list file as a whole.
class LookupListEditor : public QDialog {
    Q_OBJECT
public:
    // Shows the file of the session's lookup list name; after a save it refills the given combo box
    // of the record editor (none: nothing to refill).
    LookupListEditor(EditorSession &session, QComboBox *recordEditorCombo, QWidget *parent = nullptr);

    // "保存": writes the box's text as the whole file, reports, refills the combo box and closes.
    void save();
    // The list is stored: the user is told, the record editor's box refilled, the window closed.
    void tellSaved();

private:
    void buildControls();
    void load();

    EditorSession &m_session;
    QComboBox *m_recordEditorCombo;
    QString m_listName;
    QLabel *m_prompt = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_save = nullptr;
};
