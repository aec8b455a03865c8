#include "RecordEditor.h"

#include "EditorSession.h"

RecordEditor::RecordEditor(EditorSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("RecordEditor"));
}

void RecordEditor::openForNew(EditorSession &, QWidget *) { }

void RecordEditor::openForCurrentRow(EditorSession &, QWidget *, int) { }
