/*
 * Fills in the record editor through its widgets, clicks the save button and compares the
 * messages, the stored rows, the window and the list. The editor is either constructed directly or
 * opened by openForCurrentRow and openForNew inside whileModal, the first of which returns the
 * record that the second takes as its snapshot. Saves are made to fail by refused input, by a row
 * deleted earlier, by a wrapper store that deletes it right before the write, and by a lock on the
 * database file. The last tests work with the keyboard and need an active window.
 */
#include "RecordEditor.h"
#include "AddedFields.h"
#include "DateText.h"
#include "EditorFixture.h"
#include "LayoutCheck.h"
#include "LookupListEditor.h"
#include "RunDirectory.h"
#include "TestFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

const QString notice = QStringLiteral("墨川提醒您：");
// The columns stand in the order in which the tests pass values to insert(), with the id in front.
// Sorting by id makes two readings comparable as whole lists.
const QString allColumns
    = QStringLiteral("select id,addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com order by id");

// The click handles the save to its end before it returns, so the results can be read right after
// the call.
void clickSave(RecordEditor &editor)
{
    QTest::mouseClick(control<QPushButton>(&editor, "按钮1"), Qt::LeftButton);
}

// The store of the test, in which someone deletes the record that a save is about to write, after
// the editor has found it.
class DeletedBeforeTheWrite : public RecordStore {
public:
    explicit DeletedBeforeTheWrite(RecordStore &store)
        : m_store(store)
    {
    }
    StoreResult<> update(const Record &record) override
    {
        // Removes the row first and then passes the same record on, so that the wrapped store runs
        // its own update against a missing row. A removal that fails is returned as Io, lest it
        // pass for the deletion the test is after.
        if (!m_store.remove(record.id).ok())
            return StoreResult<>::failed(StoreFault::Io);
        // The answer is the wrapped store's own, not one made up here.
        return m_store.update(record);
    }

    // Everything apart from update() is forwarded unchanged, so whatever the editor looks up
    // before the write still finds the record.
    ViewReading readView(const RecordView &view, const std::function<bool()> &cancelled,
        const std::function<void(const StoredRow &row)> &row, ReadingHook *hook) override
    {
        return m_store.readView(view, cancelled, row, hook);
    }
    StoreResult<std::array<int, 12>> countMonthly(int year, MonthlyMeasure measure) override
    {
        return m_store.countMonthly(year, measure);
    }
    StoreResult<FlagCount> countRange(const QDate &first, const QDate &last, RecordFields::Field flag) override
    {
        return m_store.countRange(first, last, flag);
    }
    StoreResult<QList<GroupCount>> countGroups(const GroupCountQuery &query) override
    {
        return m_store.countGroups(query);
    }
    StoreResult<> insert(const Record &record) override { return m_store.insert(record); }
    StoreResult<> remove(qint64 id) override { return m_store.remove(id); }
    StoreResult<RecordIds> findPair(const QString &applicant, const QString &telephone) override
    {
        return m_store.findPair(applicant, telephone);
    }
    StoreResult<RecordIds> findId(qint64 id) override { return m_store.findId(id); }
    StoreResult<> readPairs(const std::function<void(qint64, const QString &, const QString &)> &sink) override
    {
        return m_store.readPairs(sink);
    }
    std::unique_ptr<ImportSession> beginImport() override { return m_store.beginImport(); }
    int watchChanges() override { return m_store.watchChanges(); }
    void unwatchChanges(int watcher) override { m_store.unwatchChanges(watcher); }
    StoreResult<QString> lookupListText(const QString &name) override { return m_store.lookupListText(name); }
    StoreResult<> saveLookupList(const QString &name, const QString &text) override
    {
        return m_store.saveLookupList(name, text);
    }
    bool openInRunDirectory(const QString &runDirectory) override { return m_store.openInRunDirectory(runDirectory); }
    bool isOpen() const override { return m_store.isOpen(); }
    StoreResult<> copyTo(const QString &path) override { return m_store.copyTo(path); }
    bool clearCopyTarget(const QString &path) override { return m_store.clearCopyTarget(path); }
    bool isDatabaseFile(const QString &path) const override { return m_store.isDatabaseFile(path); }
    TeamExtras *team() override { return m_store.team(); }

private:
    // Held by reference and not owned: the wrapped store must outlive this object.
    RecordStore &m_store;
};

} // namespace

class RecordEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newRecordIsStoredAsEntered()
    {
        EditorFixture f;
        RecordEditor editor(f.session, EditorMode::New, Record());
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("新建招聘信息"));
        QCOMPARE(control<QDateEdit>(&editor, "日期框1")->date(), QDate::currentDate());
        QCOMPARE(control<QLabel>(&editor, "透明标签2")->text(), DateText::weekdayText(QDate::currentDate()));

        // Replaces today's date by a fixed one, a Saturday, and the weekday label must follow at
        // once.
        control<QDateEdit>(&editor, "日期框1")->setDate(QDate(2015, 3, 7));
        QCOMPARE(control<QLabel>(&editor, "透明标签2")->text(), QStringLiteral("周六"));
        control<QComboBox>(&editor, "组合框1")->setEditText(QStringLiteral(" 远帆 "));
        control<QComboBox>(&editor, "组合框2")->setEditText(QStringLiteral("小李"));
        // The name is trimmed at both ends, but its quotation mark, comma and equals sign are
        // stored as typed.
        control<QLineEdit>(&editor, "编辑框1")->setText(QStringLiteral("  张\"三,=  "));
        // Only the ends are trimmed: " 138 0000 " is stored as "138 0000", with the space inside.
        QTest::keyClicks(control<QLineEdit>(&editor, "编辑框2"), QStringLiteral(" 138 0000 "));
        control<QComboBox>(&editor, "组合框3")->setEditText(QStringLiteral("王经理"));
        // Each of these characters is treated in its own way: the apostrophe becomes ’, the double
        // quotation mark is dropped, the comma becomes ，, the equals sign becomes 〓 and the
        // newline is stored as CRLF.
        control<QPlainTextEdit>(&editor, "编辑框3")->setPlainText(QStringLiteral("他说'不来\",改天=\n再约"));
        control<QCheckBox>(&editor, "选择框1")->setChecked(true);
        clickSave(editor);

        QCOMPARE(f.messages(), QStringList { notice + QStringLiteral("|保存成功！|none") });
        // Only the remark is cleaned; the combo texts are neither cleaned nor trimmed.
        QCOMPARE(f.store.rows(allColumns),
            QStringList {
                QStringLiteral("1|2015-03-07| 远帆 |小李|张\"三,=|138 0000|王经理|是|他说’不来，改天〓\r\n再约|否") });
        QCOMPARE(control<QLineEdit>(&editor, "编辑框1")->text(), QStringLiteral("张\"三,="));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(!editor.isVisible());
        // The test has not reloaded the list itself; the row is there because the save did it.
        QCOMPARE(f.list.model()->rowCount(), 1);
        QCOMPARE(f.list.model()->cellText(0, 6), QStringLiteral("张\"三,="));
    }

    // Each row gives the mode, whether the record is deleted beforehand, the three inputs and the
    // expected message, from which the test derives all its other expectations.
    void saveRefusalsAndAcceptances_data()
    {
        QTest::addColumn<EditorMode>("mode");
        QTest::addColumn<bool>("recordGone");
        QTest::addColumn<QString>("applicant");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("message"); // empty: none

        const EditorMode add = EditorMode::New;
        const EditorMode modify = EditorMode::Modify;
        const QString exists = QStringLiteral("该应聘者已存在！请勿重复添加！");
        const QString failed = QStringLiteral("保存失败，请检查输入的内容再重试！");
        const QString gone = QStringLiteral("该记录已不存在！");
        const QString saved = QStringLiteral("保存成功！");

        // Stored: 张三 with 13800000000, and 李四 with no telephone (the one modified).
        QTest::newRow("only spaces") << add << false << "   "
                                     << "1"
                                     << ""
                                     << "";
        // Name and telephone alone make a duplicate: once trimmed both equal the stored pair, and
        // the different entity, 乙 instead of 甲, does not count.
        QTest::newRow("duplicate after trimming, other fields differ")
            << add << false << QStringLiteral(" 张三 ") << "13800000000 "
            << "乙" << exists;
        // A Chinese input method types full-width digits: the same telephone number.
        QTest::newRow("duplicate typed in full-width digits")
            << add << false << QStringLiteral("张三") << QStringLiteral("１３８００００００００") << "" << exists;
        // Both parts of the pair have to match; the same name with another number is a new person.
        QTest::newRow("same name, other telephone") << add << false << QStringLiteral("张三") << "139"
                                                    << "" << saved;
        // 李四 is stored without a telephone, and an empty number equals an empty number.
        QTest::newRow("empty telephone matches empty") << add << false << QStringLiteral("李四") << ""
                                                       << "" << exists;
        // An empty telephone is a value like any other and does not match whatever is stored under
        // the name.
        QTest::newRow("empty telephone against a stored one") << add << false << QStringLiteral("张三") << ""
                                                              << "" << saved;
        // An apostrophe refuses the save in the name, the telephone and the combo boxes, whereas
        // in the remark it is replaced and the save goes on.
        QTest::newRow("new: quote in applicant") << add << false << "O'Neil"
                                                 << "1"
                                                 << "" << failed;
        QTest::newRow("new: quote in telephone") << add << false << QStringLiteral("张三") << "138'"
                                                 << "" << failed;
        QTest::newRow("new: quote in a combo") << add << false << QStringLiteral("王五") << "1"
                                               << "甲'" << failed;
        QTest::newRow("modify: record gone") << modify << true << QStringLiteral("李四") << ""
                                             << "" << gone;
        // Both reasons to refuse apply here, and the missing record is the one told.
        QTest::newRow("modify: gone wins over a quote") << modify << true << "O'Neil"
                                                        << ""
                                                        << "" << gone;
        QTest::newRow("modify: quote in telephone") << modify << false << QStringLiteral("李四") << "1'2"
                                                    << "" << failed;
        // Changing a record is not checked for duplicates: 李四 becomes a second 张三 with the same
        // number, and both rows stay.
        QTest::newRow("modify: into another record's name and telephone")
            << modify << false << QStringLiteral("张三") << "13800000000"
            << "" << saved;
    }

    void saveRefusalsAndAcceptances()
    {
        QFETCH(EditorMode, mode);
        QFETCH(bool, recordGone);
        QFETCH(QString, applicant);
        QFETCH(QString, telephone);
        QFETCH(QString, entity);
        QFETCH(QString, message);

        EditorFixture f;
        f.store.insert({ "2015-01-01", "甲", "", QStringLiteral("张三"), "13800000000", "", "否", "", "否" });
        const int modified = f.store.insert({ "2015-01-02", "甲", "", QStringLiteral("李四"), "", "", "否", "", "否" });
        // The id, and on a server the version, are all that the save needs from the opened record;
        // the fields under test are typed in below.
        Record opened;
        opened.id = modified;
        // The version the list read with the record, where the store counts them: from 1.
        if (TestDatabase::onServer())
            opened.version = 1;
        // A shared log tells the deletion as a colleague's.
        if (TestDatabase::onServer() && message == QStringLiteral("该记录已不存在！"))
            message = QStringLiteral("该记录已被他人删除！");
        // Deleted before the editor exists, so the save finds the record missing when it looks for
        // it, not during the write.
        if (recordGone)
            f.store.execute(QStringLiteral("delete from main_qzpt_com where id=?"), { modified });
        // Read after the deletion, so that in the cases without the record "unchanged" means the
        // table as the editor found it.
        const QStringList before = f.store.rows(allColumns);

        RecordEditor editor(f.session, mode, opened);
        editor.show();
        control<QLineEdit>(&editor, "编辑框1")->setText(applicant);
        control<QLineEdit>(&editor, "编辑框2")->setText(telephone);
        control<QComboBox>(&editor, "组合框1")->setEditText(entity);
        const int reloads = f.list.generation();
        clickSave(editor);

        QCOMPARE(f.prompts.texts(), message.isEmpty() ? QStringList() : QStringList { message });
        // The success text decides the rest: only with it does the table change, the window close
        // and the list reload, exactly once.
        const bool stored = message == QStringLiteral("保存成功！");
        QCOMPARE(f.store.rows(allColumns) != before, stored);
        QCOMPARE(editor.isVisible(), !stored);
        QCOMPARE(f.list.generation() - reloads, stored ? 1 : 0);
        // A refused save keeps the input, trimmed.
        QCOMPARE(control<QLineEdit>(&editor, "编辑框1")->text(), applicant.trimmed());
        QCOMPARE(control<QComboBox>(&editor, "组合框1")->currentText(), entity);
        // A modification must rewrite the row under its id and not add a third one.
        if (stored && mode == EditorMode::Modify) {
            QCOMPARE(f.store.count(), 2);
            QCOMPARE(f.store.rows(QStringLiteral("select yps,tel from main_qzpt_com where id=%1").arg(modified)),
                QStringList { applicant + QLatin1Char('|') + telephone });
        }
    }

    void modifyShowsTheRowAndAFollowingAddKeepsItsNames()
    {
        EditorFixture f;
        f.writeLookupFile(QStringLiteral("主体"), QByteArray("A\r\nB\r\n"));
        f.store.insert({ "2015-01-01", "A", "", QStringLiteral("其他"), "", "", "否", "", "否" });
        // X is not in the lookup file, the remark has two lines, and the last flag is empty: three
        // values that an unchanged save could easily alter.
        const int id = f.store.insert({ "2015-03-07", "X", QStringLiteral("小李"), QStringLiteral("张三"), "138",
            QStringLiteral("王经理"), QStringLiteral("是"), QStringLiteral("第一行\r\n第二行"), QString() });
        f.reloadList();

        // Carries the record returned by the first window over to the second, as the snapshot for
        // the next new record.
        Record lastOpened;
        const bool opened = whileModal<RecordEditor>(
            [&] { lastOpened = RecordEditor::openForCurrentRow(f.session, f.rowOfId(id), nullptr); },
            [&](RecordEditor *editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("修改招聘信息"));
                QCOMPARE(control<QDateEdit>(editor, "日期框1")->date(), QDate(2015, 3, 7));
                QCOMPARE(control<QLabel>(editor, "透明标签2")->text(), QStringLiteral("周六"));
                QCOMPARE(control<QLineEdit>(editor, "编辑框1")->text(), QStringLiteral("张三"));
                QCOMPARE(control<QLineEdit>(editor, "编辑框2")->text(), QStringLiteral("138"));
                // The stored CRLF is shown as a plain newline and has to be CRLF again in the row
                // compared after the save.
                QCOMPARE(control<QPlainTextEdit>(editor, "编辑框3")->toPlainText(), QStringLiteral("第一行\n第二行"));
                QVERIFY(control<QCheckBox>(editor, "选择框1")->isChecked());
                QVERIFY(!control<QCheckBox>(editor, "选择框2")->isChecked());
                // In modify mode the record's own name heads the choices, because the lookup file
                // lacks it.
                QCOMPARE(items(control<QComboBox>(editor, "组合框1")), (QStringList { "X", "A", "B" }));
                QCOMPARE(control<QComboBox>(editor, "组合框2")->currentText(), QStringLiteral("小李"));
                QCOMPARE(control<QComboBox>(editor, "组合框3")->currentText(), QStringLiteral("王经理"));
                clickSave(*editor);
            });
        QVERIFY(opened);
        QCOMPARE(lastOpened.id, id);
        // Saved back unchanged, except that an empty follow-up flag is written as 否.
        QCOMPARE(f.store.rows(QStringLiteral("select addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com "
                                             "where id=%1")
                                  .arg(id)),
            QStringList { QStringLiteral("2015-03-07|X|小李|张三|138|王经理|是|第一行\r\n第二行|否") });

        // Nothing is saved in this second window; whileModal closes it after the checks.
        const bool added = whileModal<RecordEditor>([&] { RecordEditor::openForNew(f.session, lastOpened, nullptr); },
            [&](RecordEditor *editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("新建招聘信息"));
                // For a new record the list holds just the file's names. X is still filled in as
                // the current text, without becoming a choice.
                QCOMPARE(items(control<QComboBox>(editor, "组合框1")), (QStringList { "A", "B" }));
                QCOMPARE(control<QComboBox>(editor, "组合框1")->currentText(), QStringLiteral("X"));
                QCOMPARE(control<QComboBox>(editor, "组合框2")->currentText(), QStringLiteral("小李"));
                QCOMPARE(control<QComboBox>(editor, "组合框3")->currentText(), QStringLiteral("王经理"));
                // Only the three names are carried over; the applicant, the telephone, the remark,
                // the first flag and the date start afresh.
                QCOMPARE(control<QLineEdit>(editor, "编辑框1")->text(), QString());
                QCOMPARE(control<QLineEdit>(editor, "编辑框2")->text(), QString());
                QCOMPARE(control<QPlainTextEdit>(editor, "编辑框3")->toPlainText(), QString());
                QVERIFY(!control<QCheckBox>(editor, "选择框1")->isChecked());
                QCOMPARE(control<QDateEdit>(editor, "日期框1")->date(), QDate::currentDate());
            });
        QVERIFY(added);
    }

    // Any date the list shows is shown in the date box and saved back unchanged, also before 1752.
    void modifyKeepsTheDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("1700") << "1700-01-02" << QDate(1700, 1, 2);
        // One day before the earliest date that a QDateEdit accepts by default, 1752-09-14. A box
        // left at that range could not show this date, and a save would then change it.
        QTest::newRow("before the Gregorian switch in Britain") << "1752-09-13" << QDate(1752, 9, 13);
        QTest::newRow("first four-digit year") << "1000-01-01" << QDate(1000, 1, 1);
        QTest::newRow("last day of 9999") << "9999-12-31" << QDate(9999, 12, 31);
    }

    void modifyKeepsTheDate()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, shown);
        EditorFixture f;
        const int id = f.store.insert({ stored, "A", "", QStringLiteral("张三"), "1", "", "否", "", "否" });
        f.reloadList();
        // Makes sure that the list really shows the date, since the editor is opened from the
        // list's row.
        QCOMPARE(f.list.model()->cellText(f.rowOfId(id), 2), stored);

        const bool opened
            = whileModal<RecordEditor>([&] { RecordEditor::openForCurrentRow(f.session, f.rowOfId(id), nullptr); },
                [&](RecordEditor *editor) {
                    QCOMPARE(control<QDateEdit>(editor, "日期框1")->date(), shown);
                    QCOMPARE(control<QLabel>(editor, "透明标签2")->text(), DateText::weekdayText(shown));
                    clickSave(*editor);
                });
        QVERIFY(opened);
        QCOMPARE(f.store.rows(QStringLiteral("select addtime from main_qzpt_com")), QStringList { stored });
    }

    // Asking to modify with no current row, given as -1, falls back to the window for a new
    // record.
    void modifyWithoutCurrentRowAddsARecord()
    {
        EditorFixture f;
        f.store.insert({ "2015-01-01", "A", "", QStringLiteral("其他"), "", "", "否", "", "否" });
        f.reloadList();
        Record lastOpened;
        // A mark to be overwritten: 7 still standing here afterwards would mean that nothing was
        // returned.
        lastOpened.id = 7;
        const bool opened
            = whileModal<RecordEditor>([&] { lastOpened = RecordEditor::openForCurrentRow(f.session, -1, nullptr); },
                [&](RecordEditor *editor) {
                    QCOMPARE(editor->windowTitle(), QStringLiteral("新建招聘信息"));
                    // No name is filled in, as there is no earlier record to take one from.
                    QCOMPARE(control<QComboBox>(editor, "组合框1")->currentText(), QString());
                    control<QLineEdit>(editor, "编辑框1")->setText(QStringLiteral("新人"));
                    clickSave(*editor);
                });
        QVERIFY(opened);
        // The returned snapshot is an empty record, not the one that was just added.
        QCOMPARE(lastOpened.id, 0);
        QCOMPARE(f.store.count(), 2);
        QCOMPARE(f.list.model()->rowCount(), 2);
    }

    // Another program holding the database is no fault of the input: the user is told the
    // database is busy, the editor stays open with what was typed, and nothing is stored.
    // A record deleted after it was read: the store's update finds no row to write and says that the
    // record is gone, the file as the server does; the editor, which found the record a moment before
    // the write, tells it as it tells a colleague's deletion, and keeps the input.
    void recordDeletedBeforeTheWriteIsTold()
    {
        EditorFixture f;
        const int id = f.store.insert({ "2015-01-02", "甲", "", QStringLiteral("李四"), "", "", "否", "", "否" });
        Record record;
        record.id = id;
        record.version = TestDatabase::onServer() ? 1 : 0;
        record.applicant = QStringLiteral("李四");
        // The first half asks the store directly, without an editor. This update succeeds while
        // the row exists, so the later refusal can only come from the deletion.
        QVERIFY(f.store.records().update(record).ok());
        // Keeps up with the update just made, where versions are counted: 1 becomes 2. Otherwise
        // the next update would come with an outdated version as well as a missing row.
        ++record.version;
        QVERIFY(f.store.execute(QStringLiteral("delete from main_qzpt_com where id=?"), { id }));
        QCOMPARE(f.store.records().update(record).fault(), StoreFault::Gone);

        const int other = f.store.insert({ "2015-01-03", "甲", "", QStringLiteral("王五"), "", "", "否", "", "否" });
        // Must be declared before the session and the editor that use it, so that it is destroyed
        // after them.
        DeletedBeforeTheWrite store(f.store.records());
        // Shares the fixture's prompts and list, so messages() still sees what is shown, while the
        // editor's writes pass through the wrapper.
        EditorSession session { store, f.prompts, f.list, f.store.runDirectory() };
        Record opened;
        opened.id = other;
        opened.version = TestDatabase::onServer() ? 1 : 0;
        RecordEditor editor(session, EditorMode::Modify, opened);
        editor.show();
        control<QLineEdit>(&editor, "编辑框1")->setText(QStringLiteral("王五"));
        control<QLineEdit>(&editor, "编辑框2")->setText(QStringLiteral("139"));
        clickSave(editor);
        // The wording is the same for a file and a server here. A record already missing when the
        // save looks for it is told differently on a file: 该记录已不存在！.
        QCOMPARE(f.messages(), QStringList { QStringLiteral("墨川提醒您：|该记录已被他人删除！|none") });
        QVERIFY(editor.isVisible());
        QCOMPARE(control<QLineEdit>(&editor, "编辑框2")->text(), QStringLiteral("139"));
        // The first record was deleted by the test and the other by the wrapper, and the refused
        // save has not put the latter back as a new row.
        QCOMPARE(f.store.count(), 0);
    }

    void busyDatabaseKeepsTheEditorAndItsInput_data()
    {
        QTest::addColumn<EditorMode>("mode");
        QTest::newRow("new record") << EditorMode::New;
        QTest::newRow("changed record") << EditorMode::Modify;
    }

    void busyDatabaseKeepsTheEditorAndItsInput()
    {
        SKIP_ON_SERVER("another program's lock is one on the file");
        QFETCH(EditorMode, mode);
        EditorFixture f;
        f.store.insert({ "2015-01-01", "A", "", QStringLiteral("其他"), "1", "", "否", "", "否" });
        f.reloadList();
        Record opened;
        // The row inserted above is the first in a fresh store and so has the id 1.
        opened.id = 1;
        // Shortens the wait for the lock, so that the save gives up quickly.
        f.store.db().setBusyTimeout(50);
        TestFile other;
        QVERIFY(other.open(RunDirectory::databaseFile(f.store.runDirectory())));
        RecordEditor editor(f.session, mode, opened);
        editor.show();
        control<QLineEdit>(&editor, "编辑框1")->setText(QStringLiteral("新人"));
        control<QPlainTextEdit>(&editor, "编辑框3")->setPlainText(QStringLiteral("备注"));
        // The editor was built and filled before the lock, so only the save itself meets the busy
        // database.
        QVERIFY(other.holdWhile([&] { clickSave(editor); }));
        QCOMPARE(f.messages(), QStringList { QStringLiteral("提示|数据库正忙，请稍后再试！|error") });
        QVERIFY(editor.isVisible());
        QCOMPARE(control<QLineEdit>(&editor, "编辑框1")->text(), QStringLiteral("新人"));
        QCOMPARE(control<QPlainTextEdit>(&editor, "编辑框3")->toPlainText(), QStringLiteral("备注"));
        // Neither mode has written anything: no second row has come in, and the existing name is
        // not replaced by 新人.
        QCOMPARE(f.store.rows(QStringLiteral("select yps from main_qzpt_com")), QStringList { QStringLiteral("其他") });

        // Once the other program lets go, the same input saves.
        f.prompts.shown.clear();
        // Works for both modes because the failed attempt left the editor open and its fields
        // untouched. Clearing the messages first leaves only this click's to compare.
        clickSave(editor);
        QCOMPARE(f.messages(), QStringList { QStringLiteral("墨川提醒您：|保存成功！|none") });
    }

    void windowFollowsItsDesign()
    {
        EditorFixture f;
        RecordEditor editor(f.session, EditorMode::New, Record());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // The design size is the outer size, frame and caption bar included; a field the design has
        // no place for adds a row below it.
        QCOMPARE(editor.frameGeometry().size(), QSize(337, AddedFields::recordEditorHeight));
        // Minimum, maximum and current size are all the same, so the user cannot resize the
        // window.
        QCOMPARE(editor.minimumSize(), editor.maximumSize());
        QCOMPARE(editor.minimumSize(), editor.size());
        QVERIFY(!(editor.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(control<QWidget>(&editor, "组合框1")->geometry(), QRect(95, 56, 162, 20));
        QCOMPARE(control<QWidget>(&editor, "超级按钮3")->geometry(), QRect(219, 182, 24, 24));
        QCOMPARE(control<QWidget>(&editor, "编辑框3")->geometry(), QRect(95, 217, 208, 128));
        QCOMPARE(control<QLabel>(&editor, "透明标签6")->text(), QStringLiteral("联系电话："));
        QVERIFY(control<QLabel>(&editor, "透明标签6")->alignment() & Qt::AlignRight);
        auto *save = control<QPushButton>(&editor, "按钮1");
        // Child geometry counts from the inner area of the window, unlike the outer size compared
        // above.
        QCOMPARE(save->geometry(), QRect(168, 360, 136, 72));
        QVERIFY(save->isDefault());
        QCOMPARE(save->font().pixelSize(), 16);
        QCOMPARE(control<QWidget>(&editor, "编辑框1")->font().pixelSize(), 12);
        QCOMPARE(control<QDateEdit>(&editor, "日期框1")->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        VERIFY_LAYOUT(&editor);
    }

    // A date typed part by part with Tab between the parts is stored as typed, and the Tab after the
    // day goes on to 主体, which stays empty.
    void typedDateIsStoredAsTyped()
    {
        EditorFixture f;
        RecordEditor editor(f.session, EditorMode::New, Record());
        editor.show();
        editor.activateWindow();
        // Key presses go to the focused widget, and there is none to rely on until the window is
        // active.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &editor; }));
        QCOMPARE(QApplication::focusWidget(), control<QDateEdit>(&editor, "日期框1"));
        // Each "\t" stands for a press of the Tab key and the rest is typed as digits. The first
        // two Tabs move on to the month and the day inside the date box, and the third leaves it.
        for (const char *key : { "2026", "\t", "12", "\t", "28", "\t" }) {
            // Wrapped in QByteArray to compare the characters; comparing the bare pointers would
            // not.
            if (QByteArray(key) == "\t")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(key));
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("组合框1"));
        QCOMPARE(control<QComboBox>(&editor, "组合框1")->currentText(), QString());
        // 2026-12-28 is a Monday, so the label has followed the typed parts and not only a date
        // set by code.
        QCOMPARE(control<QLabel>(&editor, "透明标签2")->text(), QStringLiteral("周一"));
        control<QLineEdit>(&editor, "编辑框1")->setText(QStringLiteral("张三"));
        control<QLineEdit>(&editor, "编辑框2")->setText(QStringLiteral("138"));
        clickSave(editor);
        QCOMPARE(f.store.rows(QStringLiteral("select addtime from main_qzpt_com")), QStringList { "2026-12-28" });
    }

    // Tab from the first field walks each form down to "保存" and round again; a tab is never typed
    // into a text box on the way.
    void tabWalksTheFormToSave_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // The first field stands at the end again, since the walk has to come back to it. The
        // widgets of the added fields bear the names of their columns and come between the last
        // check box and the save button.
        QTest::newRow("record editor") << "RecordEditor"
                                       << QStringList { "日期框1", "组合框1", "超级按钮1", "组合框2", "超级按钮2",
                                              "编辑框1", "编辑框2", "组合框3", "超级按钮3", "编辑框3", "选择框1",
                                              "选择框2" } + AddedFields::columns()
                                              + QStringList { "按钮1", "日期框1" };
        QTest::newRow("lookup-list editor") << "LookupListEditor" << QStringList { "编辑框1", "按钮1", "编辑框1" };
    }

    void tabWalksTheFormToSave()
    {
        QFETCH(QString, window);
        EditorFixture f;
        // Held through the common base class, so both windows go through the same walk.
        std::unique_ptr<QDialog> dialog;
        if (window == QStringLiteral("RecordEditor"))
            dialog = std::make_unique<RecordEditor>(f.session, EditorMode::New, Record());
        else
            dialog = std::make_unique<LookupListEditor>(f.session, QStringLiteral("主体"));
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog.get(); }));

        QVERIFY(QApplication::focusWidget());
        // The date box takes a Tab per part of the date (year, month, day) before it lets go.
        QStringList order { QApplication::focusWidget()->objectName() };
        // Stops when the focus is back at the first field. The size check lets the walk begin, as
        // first and last are the same entry then, and the limit of 40 presses ends it if the focus
        // never returns.
        for (int presses = 0; presses < 40 && (order.size() == 1 || order.last() != order.first()); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Notes a widget only when the focus has moved, so the date box appears once although
            // it takes three Tabs.
            if (QApplication::focusWidget()->objectName() != order.last())
                order << QApplication::focusWidget()->objectName();
        }
        // QTEST fetches the expected value from the data column itself, which is why "order" has
        // no QFETCH above.
        QTEST(order, "order");
        for (auto *text : dialog->findChildren<QPlainTextEdit *>())
            QVERIFY(!text->toPlainText().contains(QLatin1Char('\t')));
    }
};

QTEST_MAIN(RecordEditorTest)
#include "RecordEditorTest.moc"
