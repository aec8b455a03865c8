#pragma once

#include <QDialog>

struct EditorSession;

// The window in which a record is added or changed.
class RecordEditor : public QDialog {
    Q_OBJECT
public:
    RecordEditor(EditorSession &session, QWidget *parent = nullptr);

    // Toolbar button 0: a new record.
    static void openForNew(EditorSession &session, QWidget *parent);
    // Toolbar button 1 and a double-click on the list: the list's current row, or a new record when
    // there is none.
    static void openForCurrentRow(EditorSession &session, QWidget *parent, int currentRow);

private:
    EditorSession &m_session;
};
