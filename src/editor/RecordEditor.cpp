#include "RecordEditor.h"

#include "Controls.h"
#include "DatePicker.h"
#include "DateText.h"
#include "EditorSession.h"
#include "FaultWording.h"
#include "HistoryWindow.h"
#include "LookupList.h"
#include "LookupListEditor.h"
#include "OuterSize.h"
#include "Prompts.h"
#include "RecordListController.h"
#include "RecordStore.h"
#include "TypedText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

using Controls::fieldLabel;
using Controls::pixelFont;
using Controls::place;

QComboBox *lookupBox(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *combo = place(new QComboBox(parent), name, geometry);
    combo->setEditable(true);
    // Typed names stay as typed: no completion from the items, and Enter does not grow the list,
    // which only the lookup-list editor changes.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}

QToolButton *lookupButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = place(new QToolButton(parent), name, geometry);
    const QString iconFile = QStringLiteral(":/icons/list-edit.svg");
    const QIcon icon = QFile::exists(iconFile) ? QIcon(iconFile) : QIcon();
    if (icon.isNull()) {
        button->setText(QStringLiteral("…"));
    } else {
        button->setIcon(icon);
        button->setIconSize(QSize(16, 16));
    }
    button->setAutoRaise(true);
    return button;
}

// The remark is the one free-text field; its quotes, commas and equals signs are replaced by their
// full-width forms so that the record exports and imports cleanly.
QString cleanRemark(QString remark)
{
    remark.replace(QLatin1Char('\''), QChar(0x2019));
    remark.remove(QLatin1Char('"'));
    remark.replace(QLatin1Char(','), QChar(0xFF0C));
    remark.replace(QLatin1Char('='), QChar(0x3013));
    return remark;
}

} // namespace

RecordEditor::RecordEditor(EditorSession &session, EditorMode mode, const Record &record, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_mode(mode)
    , m_record(record)
{
    setObjectName(QStringLiteral("RecordEditor"));
    buildControls();
    fill();
    applyRights();
    showStamp();
}

void RecordEditor::applyRights()
{
    // A login that may not change records or lists sees the form, but not a button that the
    // server would refuse; the tooltip says why. A single-user file allows everything.
    const TeamExtras *team = m_session.db.team();
    const AccessRights rights = team ? team->rights() : AccessRights::everything();
    if (!rights.allows(AccessRights::Change)) {
        // The form shows the record and nothing in it can be changed: no field that looks
        // editable, and no key (Ctrl+S, Enter) that sends a save the server would refuse.
        m_save->setEnabled(false);
        m_save->setToolTip(rights.denial(AccessRights::Change));
        m_saveKey->setEnabled(false);
        m_date->setReadOnly(true);
        m_applicant->setReadOnly(true);
        m_telephone->setReadOnly(true);
        m_remark->setReadOnly(true);
        for (QComboBox *names : { m_entity, m_inviter, m_interviewer })
            names->setEnabled(false);
        for (QCheckBox *flag : { m_arrived, m_followedUp })
            flag->setEnabled(false);
    }
    if (!rights.allows(AccessRights::EditLookupLists)) {
        for (QToolButton *button : m_lookupButtons) {
            button->setEnabled(false);
            button->setToolTip(rights.denial(AccessRights::EditLookupLists));
        }
    }
}

void RecordEditor::showStamp()
{
    // A log on a server tells who added the record and who changed it last, under the form, with
    // its history a click away. The window grows by the line; a single-user file keeps no stamps.
    TeamExtras *team = m_session.db.team();
    if (m_mode != EditorMode::Modify || !team)
        return;
    const StoreResult<RecordStamp> stamp = team->stamp(m_record.id);
    if (!stamp.ok() || !stamp->found)
        return;
    const auto when = [](const QDateTime &at) { return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
    QString text = stamp->createdBy + QStringLiteral(" 添加于 ") + when(stamp->createdAt);
    if (!stamp->changedBy.isNull())
        text += QStringLiteral("\n") + stamp->changedBy + QStringLiteral(" 最后修改于 ") + when(stamp->changedAt);
    OuterSize::apply(this, QSize(337, 475 + 44), OuterSize::Sizing::Fixed);
    auto *line = place(new QLabel(text, this), QStringLiteral("透明标签9"), QRect(24, 442, 200, 36));
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *historyButton
        = place(new QPushButton(QStringLiteral("修改记录"), this), QStringLiteral("按钮2"), QRect(232, 446, 72, 28));
    const AccessRights rights = team->rights();
    if (!rights.allows(AccessRights::ReadHistory)) {
        historyButton->setEnabled(false);
        historyButton->setToolTip(rights.denial(AccessRights::ReadHistory));
    }
    setTabOrder(m_save, historyButton);
    connect(historyButton, &QPushButton::clicked, this, [this, team] {
        const StoreResult<std::vector<HistoryEntry>> entries = team->history(m_record.id);
        // A history that is empty may belong to a record a colleague deleted meanwhile (whose history
        // only administrators read), or be no history at all because the server was lost: the
        // record is looked up, and the user told which.
        const StoreResult<RecordIds> still = m_session.db.findId(m_record.id);
        if (!still.ok()) {
            FaultWording::tell(m_session.prompts, FaultWording::Command::LookUp, still.fault());
            return;
        }
        const bool deleted = still.ok() && still->empty();
        if (deleted && (!entries.ok() || entries->empty())) {
            FaultWording::tell(m_session.prompts, FaultWording::Command::LookUp, StoreFault::Gone);
            return;
        }
        QString title = m_record.applicant + QLatin1Char(' ') + m_record.telephone;
        if (deleted)
            title += QStringLiteral("（该记录已被他人删除）");
        HistoryWindow window(entries.valueOr(std::vector<HistoryEntry>()), title, this);
        window.exec();
    });
}

void RecordEditor::buildControls()
{
    setWindowTitle(QStringLiteral("添加新招聘信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    OuterSize::apply(this, QSize(337, 475), OuterSize::Sizing::Fixed);
    setFont(pixelFont(12));

    fieldLabel(this, QStringLiteral("透明标签1"), QStringLiteral("日期："), QRect(24, 18, 63, 32));
    m_date = place(new QDateEdit(this), QStringLiteral("日期框1"), QRect(95, 22, 110, 24));
    DatePicker::setUp(m_date);
    m_date->setDate(QDate::currentDate());

    m_weekday = place(new QLabel(QStringLiteral("周几"), this), QStringLiteral("透明标签2"), QRect(208, 18, 33, 32));
    m_weekday->setTextFormat(Qt::PlainText);
    m_weekday->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    fieldLabel(this, QStringLiteral("透明标签3"), QStringLiteral("主体："), QRect(24, 50, 63, 32));
    m_entity = lookupBox(this, QStringLiteral("组合框1"), QRect(95, 56, 162, 20));
    QToolButton *entityList = lookupButton(this, QStringLiteral("超级按钮1"), QRect(260, 54, 24, 24));

    fieldLabel(this, QStringLiteral("透明标签4"), QStringLiteral("邀约者："), QRect(24, 82, 63, 32));
    m_inviter = lookupBox(this, QStringLiteral("组合框2"), QRect(95, 88, 122, 20));
    QToolButton *inviterList = lookupButton(this, QStringLiteral("超级按钮2"), QRect(218, 86, 24, 24));

    fieldLabel(this, QStringLiteral("透明标签5"), QStringLiteral("应聘者："), QRect(24, 114, 63, 32));
    m_applicant = place(new QLineEdit(this), QStringLiteral("编辑框1"), QRect(95, 118, 160, 24));

    fieldLabel(this, QStringLiteral("透明标签6"), QStringLiteral("联系电话："), QRect(24, 146, 63, 32));
    m_telephone = place(new QLineEdit(this), QStringLiteral("编辑框2"), QRect(95, 150, 162, 24));

    fieldLabel(this, QStringLiteral("透明标签7"), QStringLiteral("面试人："), QRect(24, 178, 63, 32));
    m_interviewer = lookupBox(this, QStringLiteral("组合框3"), QRect(95, 184, 122, 20));
    QToolButton *interviewerList = lookupButton(this, QStringLiteral("超级按钮3"), QRect(219, 182, 24, 24));
    m_lookupButtons = { entityList, inviterList, interviewerList };

    m_remark = place(new QPlainTextEdit(this), QStringLiteral("编辑框3"), QRect(95, 217, 208, 128));
    m_remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fieldLabel(this, QStringLiteral("透明标签8"), QStringLiteral("备注："), QRect(24, 265, 63, 32));

    m_arrived
        = place(new QCheckBox(QStringLiteral("是否到岗"), this), QStringLiteral("选择框1"), QRect(24, 368, 80, 24));
    m_followedUp = place(
        new QCheckBox(QStringLiteral("是否录用跟踪"), this), QStringLiteral("选择框2"), QRect(24, 400, 104, 24));

    m_save = place(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮1"), QRect(168, 360, 136, 72));
    m_save->setFont(pixelFont(16));
    m_save->setDefault(true);

    // Tab walks the form from top to bottom, each list button right after its box, and ends on
    // "保存"; Tab in the remark moves on instead of typing a tab into it.
    m_remark->setTabChangesFocus(true);
    const QList<QWidget *> tabOrder { m_date, m_entity, entityList, m_inviter, inviterList, m_applicant, m_telephone,
        m_interviewer, interviewerList, m_remark, m_arrived, m_followedUp, m_save };
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    m_date->setFocus();

    // Esc closes without saving (the dialog's own key); Ctrl+S saves as "保存" does.
    m_saveKey = new QAction(this);
    m_saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveKey->setShortcutContext(Qt::WindowShortcut);
    connect(m_saveKey, &QAction::triggered, this, &RecordEditor::save);
    addAction(m_saveKey);

    connect(m_date, &QDateEdit::dateChanged, this, &RecordEditor::showWeekday);
    connect(m_save, &QPushButton::clicked, this, &RecordEditor::save);
    connect(entityList, &QToolButton::clicked, this, [this] { openLookupListEditor(QStringLiteral("主体")); });
    connect(inviterList, &QToolButton::clicked, this, [this] { openLookupListEditor(QStringLiteral("邀约者")); });
    connect(interviewerList, &QToolButton::clicked, this, [this] { openLookupListEditor(QStringLiteral("面试人")); });
}

void RecordEditor::fill()
{
    setWindowTitle(editorModeCaption(m_mode) + QStringLiteral("招聘信息"));

    const Record &snapshot = m_record;
    if (m_mode == EditorMode::Modify) {
        m_date->setDate(DateText::parse(snapshot.date));
        m_applicant->setText(snapshot.applicant);
        m_telephone->setText(snapshot.telephone);
        // The stored remark keeps CR LF line breaks; the box works with LF.
        m_remark->setPlainText(QString(snapshot.remark).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_arrived->setChecked(Record::isYes(snapshot.arrived));
        m_followedUp->setChecked(Record::isYes(snapshot.followedUp));
    }

    for (const QString &name : { QStringLiteral("主体"), QStringLiteral("邀约者"), QStringLiteral("面试人") }) {
        LookupList::fillComboFromText(lookupCombo(name), LookupList::listText(m_session, name), m_mode,
            LookupList::preferredValue(snapshot, name));
    }

    showWeekday();
}

void RecordEditor::showWeekday()
{
    m_weekday->setText(DateText::weekdayText(m_date->date()));
}

QComboBox *RecordEditor::lookupCombo(const QString &listName) const
{
    if (listName == QStringLiteral("主体"))
        return m_entity;
    if (listName == QStringLiteral("邀约者"))
        return m_inviter;
    if (listName == QStringLiteral("面试人"))
        return m_interviewer;
    return nullptr;
}

void RecordEditor::openLookupListEditor(const QString &listName)
{
    LookupListEditor editor(
        m_session, listName, lookupCombo(listName), m_mode, LookupList::preferredValue(m_record, listName), this);
    editor.exec();
}

void RecordEditor::save()
{
    // A login that may not change records sends nothing, whichever way the save was asked for.
    if (!m_save->isEnabled())
        return;
    const QString applicant = TypedText::trimSpaces(m_applicant->text());
    // A telephone number typed with full-width digits is the same number.
    const QString telephone = TypedText::halfWidthDigits(TypedText::trimSpaces(m_telephone->text()));
    m_applicant->setText(applicant);
    m_telephone->setText(telephone);
    if (applicant.isEmpty())
        return;

    // The list shows the saved record current afterwards, wherever the order puts it now.
    const bool saved = m_session.list.writeShowing([&](qint64 &shown) {
        if (!storeRecord(applicant, telephone, shown))
            return false;
        FaultWording::tell(m_session.prompts, FaultWording::Notice::Saved);
        return true;
    });
    if (saved)
        accept();
}

bool RecordEditor::storeRecord(const QString &applicant, const QString &telephone, qint64 &storedId)
{
    const auto notice = [this](FaultWording::Notice notice) { FaultWording::tell(m_session.prompts, notice); };
    // A store that cannot take the write says so: the input is fine, and stays in the editor.
    const auto failure
        = [this](StoreFault fault) { FaultWording::tell(m_session.prompts, FaultWording::Command::Save, fault); };

    Record record;
    record.date = DateText::dateText(m_date->date());
    record.entity = m_entity->currentText();
    record.inviter = m_inviter->currentText();
    record.applicant = applicant;
    record.telephone = telephone;
    record.interviewer = m_interviewer->currentText();
    record.arrived = m_arrived->isChecked() ? Record::yes() : Record::no();
    record.remark = cleanRemark(m_remark->toPlainText()).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    record.followedUp = m_followedUp->isChecked() ? Record::yes() : Record::no();

    RecordStore &store = m_session.db;
    StoreResult<> written = Done(); // what the write below answers
    if (m_mode == EditorMode::New) {
        const StoreResult<RecordIds> same = store.findPair(applicant, telephone);
        // A check that could not read to its end (another program's lock, a damaged page) proves
        // nothing: nothing is stored.
        if (!same.ok()) {
            failure(same.fault());
            return false;
        }
        if (!same->empty()) {
            notice(FaultWording::Notice::AlreadyExists);
            return false;
        }
        written = store.insert(record);
        if (written.ok()) {
            // The new record is the newest of its applicant and telephone, which nobody else had.
            const StoreResult<RecordIds> added = store.findPair(applicant, telephone);
            if (added.ok() && !added->empty())
                storedId = *std::max_element(added->cbegin(), added->cend());
        }
    } else {
        record.id = m_record.id;
        record.version = m_record.version;
        const StoreResult<RecordIds> existing = store.findId(record.id);
        if (!existing.ok()) {
            failure(existing.fault());
            return false;
        }
        if (existing->empty()) {
            if (store.team())
                failure(StoreFault::Gone);
            else
                notice(FaultWording::Notice::RecordMissing);
            return false;
        }
        written = store.update(record);
        storedId = record.id;
    }
    if (!written.ok())
        failure(written.fault());
    return written.ok();
}

QString editorModeCaption(EditorMode mode)
{
    return mode == EditorMode::Modify ? QStringLiteral("修改") : QStringLiteral("新建");
}

void RecordEditor::openForNew(EditorSession &session, const Record &lastOpened, QWidget *parent)
{
    RecordEditor editor(session, EditorMode::New, lastOpened, parent);
    editor.exec();
}

Record RecordEditor::openForCurrentRow(EditorSession &session, int currentRow, QWidget *parent)
{
    const Record row = session.list.model()->recordAt(currentRow);
    RecordEditor editor(session, row.id < 1 ? EditorMode::New : EditorMode::Modify, row, parent);
    editor.exec();
    return row;
}
