#include "RecordEditor.h"

#include "TextCodec.h"

#include "Database.h"
#include "DatePicker.h"
#include "DateText.h"
#include "EditorSession.h"
#include "LookupList.h"
#include "LookupListEditor.h"
#include "OuterSize.h"
#include "Prompts.h"
#include "RecordListController.h"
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

namespace {

const QString newMode = QStringLiteral("新建");
const QString modifyMode = QStringLiteral("修改");
const QString yes = QStringLiteral("是");
const QString no = QStringLiteral("否");

QFont pixelFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

QComboBox *lookupBox(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed names stay as typed: no completion from the items, and Enter does not grow the list,
    // which only the lookup-list editor changes.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setGeometry(geometry);
    return combo;
}

QToolButton *lookupButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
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

RecordEditor::RecordEditor(EditorSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("RecordEditor"));
    buildControls();
    fill();
}

void RecordEditor::buildControls()
{
    setWindowTitle(QStringLiteral("添加新招聘信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    OuterSize::apply(this, QSize(337, 475), OuterSize::Sizing::Fixed);
    setFont(pixelFont(12));

    fieldLabel(this, QStringLiteral("透明标签1"), QStringLiteral("日期："), QRect(24, 18, 63, 32));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    DatePicker::setUp(m_date);
    m_date->setDate(QDate::currentDate());
    m_date->setGeometry(95, 22, 110, 24);

    m_weekday = new QLabel(QStringLiteral("周几"), this);
    m_weekday->setObjectName(QStringLiteral("透明标签2"));
    m_weekday->setTextFormat(Qt::PlainText);
    m_weekday->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_weekday->setGeometry(208, 18, 33, 32);

    fieldLabel(this, QStringLiteral("透明标签3"), QStringLiteral("主体："), QRect(24, 50, 63, 32));
    m_entity = lookupBox(this, QStringLiteral("组合框1"), QRect(95, 56, 162, 20));
    QToolButton *entityList = lookupButton(this, QStringLiteral("超级按钮1"), QRect(260, 54, 24, 24));

    fieldLabel(this, QStringLiteral("透明标签4"), QStringLiteral("邀约者："), QRect(24, 82, 63, 32));
    m_inviter = lookupBox(this, QStringLiteral("组合框2"), QRect(95, 88, 122, 20));
    QToolButton *inviterList = lookupButton(this, QStringLiteral("超级按钮2"), QRect(218, 86, 24, 24));

    fieldLabel(this, QStringLiteral("透明标签5"), QStringLiteral("应聘者："), QRect(24, 114, 63, 32));
    m_applicant = new QLineEdit(this);
    m_applicant->setObjectName(QStringLiteral("编辑框1"));
    m_applicant->setGeometry(95, 118, 160, 24);

    fieldLabel(this, QStringLiteral("透明标签6"), QStringLiteral("联系电话："), QRect(24, 146, 63, 32));
    m_telephone = new QLineEdit(this);
    m_telephone->setObjectName(QStringLiteral("编辑框2"));
    m_telephone->setGeometry(95, 150, 162, 24);

    fieldLabel(this, QStringLiteral("透明标签7"), QStringLiteral("面试人："), QRect(24, 178, 63, 32));
    m_interviewer = lookupBox(this, QStringLiteral("组合框3"), QRect(95, 184, 122, 20));
    QToolButton *interviewerList = lookupButton(this, QStringLiteral("超级按钮3"), QRect(219, 182, 24, 24));

    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("编辑框3"));
    m_remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_remark->setGeometry(95, 217, 208, 128);
    fieldLabel(this, QStringLiteral("透明标签8"), QStringLiteral("备注："), QRect(24, 265, 63, 32));

    m_arrived = new QCheckBox(QStringLiteral("是否到岗"), this);
    m_arrived->setObjectName(QStringLiteral("选择框1"));
    m_arrived->setGeometry(24, 368, 80, 24);
    m_followedUp = new QCheckBox(QStringLiteral("是否录用跟踪"), this);
    m_followedUp->setObjectName(QStringLiteral("选择框2"));
    m_followedUp->setGeometry(24, 400, 104, 24);

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("按钮1"));
    m_save->setFont(pixelFont(16));
    m_save->setDefault(true);
    m_save->setGeometry(168, 360, 136, 72);

    // Tab walks the form from top to bottom, each list button right after its box, and ends on
    // "保存"; Tab in the remark moves on instead of typing a tab into it.
    m_remark->setTabChangesFocus(true);
    const QList<QWidget *> tabOrder { m_date, m_entity, entityList, m_inviter, inviterList, m_applicant, m_telephone,
        m_interviewer, interviewerList, m_remark, m_arrived, m_followedUp, m_save };
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    m_date->setFocus();

    // Esc closes without saving (the dialog's own key); Ctrl+S saves as "保存" does.
    auto *saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveKey->setShortcutContext(Qt::WindowShortcut);
    connect(saveKey, &QAction::triggered, this, &RecordEditor::save);
    addAction(saveKey);

    connect(m_date, &QDateEdit::dateChanged, this, &RecordEditor::showWeekday);
    connect(m_save, &QPushButton::clicked, this, &RecordEditor::save);
    connect(entityList, &QToolButton::clicked, this, [this] { openLookupListEditor(QStringLiteral("主体")); });
    connect(inviterList, &QToolButton::clicked, this, [this] { openLookupListEditor(QStringLiteral("邀约者")); });
    connect(interviewerList, &QToolButton::clicked, this, [this] { openLookupListEditor(QStringLiteral("面试人")); });
}

void RecordEditor::fill()
{
    setWindowTitle(m_session.mode + QStringLiteral("招聘信息"));

    const RowSnapshot &snapshot = m_session.snapshot;
    if (m_session.mode == modifyMode) {
        m_date->setDate(DateText::parse(snapshot.date));
        m_applicant->setText(snapshot.yps);
        m_telephone->setText(snapshot.tel);
        // The stored remark keeps CR LF line breaks; the box works with LF.
        m_remark->setPlainText(QString(snapshot.bs).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_arrived->setChecked(snapshot.yndg == yes);
        m_followedUp->setChecked(snapshot.yngs == yes);
    }

    for (const QString &name : { QStringLiteral("主体"), QStringLiteral("邀约者"), QStringLiteral("面试人") }) {
        LookupList::fillCombo(lookupCombo(name), m_session.runDirectory, name, m_session.mode,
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
    m_session.lookupListName = listName;
    LookupListEditor editor(m_session, lookupCombo(listName), this);
    editor.exec();
}

void RecordEditor::save()
{
    const QString applicant = TypedText::trimSpaces(m_applicant->text());
    // A telephone number typed with full-width digits is the same number.
    const QString telephone = TypedText::halfWidthDigits(TypedText::trimSpaces(m_telephone->text()));
    m_applicant->setText(applicant);
    m_telephone->setText(telephone);
    if (applicant.isEmpty())
        return;

    // A reload reading a long list gives way to the save; the save's own reload replaces it.
    ReloadPause pause(m_session.list);
    if (!storeRecord(applicant, telephone))
        return;

    m_session.prompts.message(QStringLiteral("保存成功！"), QStringLiteral("墨川提醒您："), Prompts::Icon::None);
    m_session.list.reload({ true, QString() });
    accept();
}

bool RecordEditor::storeRecord(const QString &applicant, const QString &telephone)
{
    const auto notice = [this](const QString &text) {
        m_session.prompts.message(text, QStringLiteral("墨川提醒您："), Prompts::Icon::None);
    };

    const QVariantList fields { DateText::dateText(m_date->date()), m_entity->currentText(), m_inviter->currentText(),
        applicant, telephone, m_interviewer->currentText(), m_arrived->isChecked() ? yes : no,
        cleanRemark(m_remark->toPlainText()).replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
        m_followedUp->isChecked() ? yes : no };

    const QString failedText = QStringLiteral("保存失败，请检查输入的内容再重试！");
    bool stored = false;
    if (m_session.mode == newMode) {
        {
            // A text with a single quote finds no row: the insert below then fails on it.
            // The pair may be stored as UTF-8 or as the GBK bytes of an older program.
            RecordSet same
                = m_session.db.query(QStringLiteral("select * from main_qzpt_com where yps in (?,?) and tel in (?,?)"),
                    { applicant, TextCodec::toGbk(applicant), telephone, TextCodec::toGbk(telephone) });
            const int found = same.rowCount();
            // A check that could not read to its end (another program's lock, a damaged page)
            // proves nothing: nothing is stored.
            if (same.failed()) {
                notice(failedText);
                return false;
            }
            if (found > 0) {
                notice(QStringLiteral("该应聘者已存在！请勿重复添加！"));
                return false;
            }
        }
        stored = m_session.db.execute(QStringLiteral("insert into main_qzpt_com "
                                                     "(addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                                     "values(?,?,?,?,?,?,?,?,?)"),
            fields);
    } else {
        const int id = m_session.snapshot.id;
        {
            RecordSet existing = m_session.db.query(QStringLiteral("select * from main_qzpt_com where id=?"), { id });
            const int found = existing.rowCount();
            if (existing.failed()) {
                notice(failedText);
                return false;
            }
            if (found < 1) {
                notice(QStringLiteral("该记录已不存在！"));
                return false;
            }
        }
        QVariantList values = fields;
        values << id;
        stored = m_session.db.execute(QStringLiteral("update main_qzpt_com set addtime=?,zt=?,yys=?,yps=?,tel=?,"
                                                     "msr=?,yndg=?,bs=?,yngs=? where id=?"),
            values);
    }

    if (!stored)
        notice(failedText);
    return stored;
}

void RecordEditor::openForNew(EditorSession &session, QWidget *parent)
{
    session.mode = newMode;
    RecordEditor editor(session, parent);
    editor.exec();
}

void RecordEditor::openForCurrentRow(EditorSession &session, QWidget *parent, int currentRow)
{
    session.mode = modifyMode;
    const RecordListModel *model = session.list.model();
    RowSnapshot &snapshot = session.snapshot;
    // The id cell holds a plain number; anything else reads as 0 and makes this a new record.
    snapshot.id = int(model->cellText(currentRow, 0).toDouble());
    snapshot.date = model->cellText(currentRow, 2);
    snapshot.zt = model->cellText(currentRow, 4);
    snapshot.yys = model->cellText(currentRow, 5);
    snapshot.yps = model->cellText(currentRow, 6);
    snapshot.tel = model->cellText(currentRow, 7);
    snapshot.msr = model->cellText(currentRow, 8);
    snapshot.yndg = model->cellText(currentRow, 9);
    snapshot.bs = model->cellText(currentRow, 10);
    snapshot.yngs = model->cellText(currentRow, 11);
    if (snapshot.id < 1)
        session.mode = newMode;

    RecordEditor editor(session, parent);
    editor.exec();
}
