#include "LookupListEditor.h"

#include "Controls.h"

#include "EditorSession.h"
#include "FaultWording.h"
#include "LookupList.h"
#include "OuterSize.h"
#include "Prompts.h"
#include "RecordStore.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

LookupListEditor::LookupListEditor(EditorSession &session, const QString &listName, QComboBox *recordEditorCombo,
    EditorMode mode, const QString &preferred, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_recordEditorCombo(recordEditorCombo)
    , m_mode(mode)
    , m_preferred(preferred)
    , m_listName(listName)
{
    setObjectName(QStringLiteral("LookupListEditor"));
    buildControls();
    load();
}

void LookupListEditor::buildControls()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    OuterSize::apply(this, QSize(286, 452), OuterSize::Sizing::Fixed);

    using Controls::place;
    m_prompt = place(new QLabel(QStringLiteral("一行一个："), this), QStringLiteral("透明标签1"), QRect(8, 8, 264, 16));
    m_text = place(new QPlainTextEdit(this), QStringLiteral("编辑框1"), QRect(0, 31, 280, 336));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_save = place(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮1"), QRect(152, 376, 96, 40));
    m_save->setDefault(true);

    connect(m_save, &QPushButton::clicked, this, &LookupListEditor::save);

    // Tab leaves the list for "保存" (a name holds no tab); Esc closes without saving (the dialog's
    // own key); Ctrl+S saves.
    m_text->setTabChangesFocus(true);
    setTabOrder(m_text, m_save);
    m_text->setFocus();
    auto *saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveKey->setShortcutContext(Qt::WindowShortcut);
    connect(saveKey, &QAction::triggered, this, &LookupListEditor::save);
    addAction(saveKey);
}

void LookupListEditor::load()
{
    setWindowTitle(m_listName + QStringLiteral("管理"));
    m_prompt->setText(QStringLiteral("一行一个") + m_listName + QStringLiteral("："));
    // The file's CR LF line ends are the box's line breaks; everything else is shown as it is.
    m_text->setPlainText(
        LookupList::listText(m_session, m_listName).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void LookupListEditor::save()
{
    // Lines go back exactly as typed, joined by CR LF: none is trimmed, dropped or sorted, and no
    // line end is added after the last one.
    const QString text = m_text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const StoreResult<> saved = m_session.db.saveLookupList(m_listName, text);
    if (!saved.ok()) {
        FaultWording::tell(m_session.prompts, FaultWording::Command::SaveLookupList, saved.fault(), saved.file());
        return;
    }
    tellSaved();
}

void LookupListEditor::tellSaved()
{
    FaultWording::tell(m_session.prompts, FaultWording::Notice::LookupListSaved, { m_listName });
    if (m_recordEditorCombo) {
        LookupList::fillComboFromText(
            m_recordEditorCombo, LookupList::listText(m_session, m_listName), m_mode, m_preferred);
    }
    accept();
}
