/*
 * Builds HistoryWindow from hand-made entries and reads back what its widgets show. entry() makes
 * the values, all with one fixed time, and rowTexts() turns a table row into strings so that it
 * can be compared in one go. The data-driven test covers the wording of a single row by kind of
 * action; the others cover several rows, the two optional labels and a history without entries. No
 * store or session takes part, as the window gets everything through its constructor.
 */
#include "HistoryWindow.h"

#include <QLabel>
#include <QTableWidget>
#include <QtTest>

// The history window as the user reads it: one row per entry in the order given, each with its
// time, login, action and the changed fields as 旧值 → 新值.
class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void entryRow_data();
    void entryRow();
    void newestFirstAndReadOnly();
    void emptyHistory();
};

namespace {

using Change = HistoryEntry::FieldChange;

HistoryEntry entry(HistoryEntry::Action action, const QString &who, std::vector<Change> changes = {})
{
    HistoryEntry e;
    // Month, day, hour, minute and second all have one digit, so the expected "2026-03-07
    // 09:05:03" also checks the padding with zeros.
    e.at = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3));
    e.who = who;
    e.action = action;
    e.changes = std::move(changes);
    return e;
}

QStringList rowTexts(const QTableWidget *table, int row)
{
    QStringList texts;
    // Relies on the window setting an item in each cell, even for empty text: item() returns null
    // for a cell without one.
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

// Lets QTest carry a HistoryEntry as a data column. The macro must stand outside any namespace and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(HistoryEntry)

void HistoryWindowTest::entryRow_data()
{
    QTest::addColumn<HistoryEntry>("entry");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("content");
    QTest::newRow("added") << entry(HistoryEntry::Added, QStringLiteral("alice")) << "新增"
                           << "";
    // Each changed field takes a line of its own, with no line break after the last one.
    QTest::newRow("changed") << entry(HistoryEntry::Changed, QStringLiteral("alice"),
        { { QStringLiteral("电话号码"), QStringLiteral("13800000000"), QStringLiteral("13900000000") },
            { QStringLiteral("备注（未到岗原因）"), QStringLiteral("路远"), QStringLiteral("已联系") } })
                             << "修改"
                             << "电话号码：13800000000 → 13900000000\n备注（未到岗原因）：路远 → 已联系";
    // A field that held nothing or is emptied says so, NULL and empty text alike.
    QTest::newRow("emptied and filled") << entry(HistoryEntry::Changed, QStringLiteral("alice"),
        { { QStringLiteral("是否到岗"), QString(), QStringLiteral("是") },
            { QStringLiteral("面试人"), QStringLiteral("王五"), QString() },
            { QStringLiteral("主体"), QStringLiteral(""), QStringLiteral("远帆") } })
                                        << "修改"
                                        << "是否到岗：（空） → 是\n面试人：王五 → （空）\n主体：（空） → 远帆";
    // The action decides the form: a deleted record's fields have no new value either, but show
    // just the old one, without an arrow or （空）.
    QTest::newRow("deleted") << entry(HistoryEntry::Deleted, QStringLiteral("alice"),
        { { QStringLiteral("应聘者"), QStringLiteral("张三"), QString() },
            { QStringLiteral("电话号码"), QStringLiteral("13900000000"), QString() } })
                             << "删除"
                             << "应聘者：张三\n电话号码：13900000000";
    // A record that came with a single-user file's upload says from which file.
    HistoryEntry uploaded = entry(HistoryEntry::Uploaded, QStringLiteral("alice"));
    // Set separately because entry() has no parameter for it; the path is shown unchanged after
    // its prefix.
    uploaded.file = QStringLiteral("D:\\旧电脑\\date\\hrdate.qzpt");
    QTest::newRow("uploaded") << uploaded << "上传"
                              << "从单机版文件上传：D:\\旧电脑\\date\\hrdate.qzpt";
}

void HistoryWindowTest::entryRow()
{
    // From here on the local variable hides the helper function entry().
    QFETCH(HistoryEntry, entry);
    QFETCH(QString, action);
    QFETCH(QString, content);
    HistoryWindow window({ entry });
    const auto *table = window.findChild<QTableWidget *>(QStringLiteral("修改记录列表"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(rowTexts(table, 0),
        QStringList({ QStringLiteral("2026-03-07 09:05:03"), QStringLiteral("alice"), action, content }));
}

void HistoryWindowTest::newestFirstAndReadOnly()
{
    std::vector<HistoryEntry> entries = {
        entry(HistoryEntry::Changed, QStringLiteral("bob"), { { QStringLiteral("应聘者"), "张三", "张珊" } }),
        entry(HistoryEntry::Added, QStringLiteral("alice")),
    };
    // entry() gives both the same time, so the first is moved a day later: 03-08 stands above
    // 03-07.
    entries[0].at = entries[1].at.addDays(1);
    HistoryWindow window(entries, QStringLiteral("张珊 13800000000"));
    QCOMPARE(window.windowTitle(), QStringLiteral("修改记录"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("记录标签"))->text(), QStringLiteral("张珊 13800000000"));
    const auto *table = window.findChild<QTableWidget *>(QStringLiteral("修改记录列表"));
    QCOMPARE(table->rowCount(), 2);
    // Only time, login and action are compared here; the content column is left to entryRow().
    QCOMPARE(rowTexts(table, 0).mid(0, 3), QStringList({ "2026-03-08 09:05:03", "bob", "修改" }));
    QCOMPARE(rowTexts(table, 1).mid(0, 3), QStringList({ "2026-03-07 09:05:03", "alice", "新增" }));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("无记录标签")));
}

void HistoryWindowTest::emptyHistory()
{
    HistoryWindow window({});
    QCOMPARE(window.findChild<QTableWidget *>(QStringLiteral("修改记录列表"))->rowCount(), 0);
    // The labels are created only when needed. The check is for presence, not visibility, since
    // findChild would find a hidden label too.
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("无记录标签")));
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("记录标签")));
}

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
