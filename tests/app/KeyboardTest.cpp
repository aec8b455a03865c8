#include "InEditor.h"
#include "LookupListEditor.h"
#include "MainWindow.h"
#include "RecordEditor.h"
#include "RecordListController.h"
#include "ScriptedPrompts.h"
#include "TestFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <numeric>

namespace {

// Scripted prompts that let a test look at the window while a message box is up.
struct WatchedPrompts : ScriptedPrompts {
    std::function<void()> whileShown;
    bool message(const QString &text, const QString &title, Icon icon, Buttons buttons = Buttons::Ok) override
    {
        // The hook runs before the base class records and answers the message, so the list still
        // holds the records in question and prompts.shown does not have the message yet.
        if (whileShown)
            whileShown();
        return ScriptedPrompts::message(text, title, icon, buttons);
    }
};

// The started main window over two records, shown and active, with the newest record current and
// selected and a field search typed in but not yet run.
struct Desk {
    QTemporaryDir dir;
    TestFile db;
    WatchedPrompts prompts;
    MainWindow window { dir.path(), db, prompts };

    QTableView *table() { return window.findChild<QTableView *>(QStringLiteral("超级列表框1")); }
    QLabel *part0() { return window.findChild<QLabel *>(QStringLiteral("part0")); }
    bool settle()
    {
        return QTest::qWaitFor([this] { return !window.list().isLoading(); }, 10000);
    }
    QList<int> selectedRows()
    {
        QList<int> rows;
        for (const QModelIndex &index : table()->selectionModel()->selectedRows())
            rows << index.row();
        // The selection model lists rows by its selected ranges, not by their place in the list,
        // so they are sorted for comparison.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The whole cell in column 1 has to lie within the viewport: a row cut off at the edge is not
    // in sight.
    bool inSight(int row)
    {
        return table()->viewport()->rect().contains(table()->visualRect(table()->model()->index(row, 1)));
    }

    bool setUp(int records)
    {
        if (!window.start())
            return false;
        for (int i = 0; i < records; ++i) {
            // Only record 0 is called 张三, so a search for 张 leaves one row. The others are 李四1,
            // 李四2 and so on, each dated a day later; no name occurs twice, so a name identifies
            // its row.
            const QString applicant = i == 0 ? QStringLiteral("张三") : QStringLiteral("李四%1").arg(i);
            db.execute(QStringLiteral("insert into main_qzpt_com (addtime,zt,yps,tel,yndg,yngs) values(?,?,?,?,?,?)"),
                { QDate(2015, 3, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("远帆"), applicant,
                    QStringLiteral("138%1").arg(i), QStringLiteral("否"), QStringLiteral("否") });
        }
        window.list().reload({ true, QString() });
        window.findChild<QComboBox *>(QStringLiteral("组合框1"))->setCurrentText(QStringLiteral("应聘者"));
        window.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("张"));
        window.show();
        window.activateWindow();
        // Keyboard focus counts only in the active window, so the list gets it after this wait.
        // Without an active window the key tests would prove nothing.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        table()->setFocus();
        table()->setCurrentIndex(table()->model()->index(0, 1));
        return settle();
    }
};

// Opens the window named by `name` the way a user does, lets act() work while it is the active
// window, and closes it afterwards if act() left it open.
void withWindowOnTop(Desk &desk, const QString &name, const std::function<void(QWidget *)> &act)
{
    if (name == QStringLiteral("MainWindow")) {
        act(&desk.window);
        return;
    }
    // The window opens once the store has answered what it shows, which the window waits for with
    // its timers running: it is looked for until it is there.
    const auto whenOnTop = [](const QString &className, const std::function<void(QWidget *)> &then) {
        whenModal([className, then](QWidget *top) {
            if (top->metaObject()->className() != className)
                return false;
            // Counted as active only once the application has moved its focus there.
            if (QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }))
                then(top);
            if (top->isVisible())
                top->close();
            return true;
        });
    };
    whenOnTop(QStringLiteral("RecordEditor"), [&](QWidget *editor) {
        if (name == QStringLiteral("RecordEditor")) {
            act(editor);
            return;
        }
        whenOnTop(QStringLiteral("LookupListEditor"), act);
        QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("超级按钮1")), Qt::LeftButton);
    });
    desk.window.run(MainWindow::Command::ModifyRecord);
}

// What a key did, in words: windows it opened (closed again at once), messages, reloads, status
// bar part 0, list rows, focus moves, menu entries triggered, and the window on top closing.
QStringList pressAndWatch(Desk &desk, QWidget *top, QWidget *target, const QKeySequence &key)
{
    QStringList effects;
    QAction *exportEntry = desk.window.findChild<QAction *>(QStringLiteral("导出当前的信息"));
    QAction *importEntry = desk.window.findChild<QAction *>(QStringLiteral("导入CSV表格"));
    QSignalSpy exported(exportEntry, &QAction::triggered);
    QSignalSpy imported(importEntry, &QAction::triggered);
    const qsizetype messages = desk.prompts.shown.size();
    // A generation that differs afterwards means a reload, even one that leaves the same rows in
    // the list.
    const int generation = desk.window.list().generation();
    const QString status = desk.part0()->text();
    const int rows = desk.table()->model()->rowCount();
    QWidgetList openBefore;
    // Windows that are already open are not an effect of the key. Without this list the watcher
    // would close the very editor under test.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            openBefore << widget;
    }

    // A window the key opens runs its own loop: note it and close it from there.
    QTimer watcher;
    watcher.setInterval(5);
    // The timer keeps firing while a window opened by the key blocks keySequence() below. Closing
    // that window here is what lets the key press return.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !openBefore.contains(modal) && modal->isVisible()) {
            effects << QStringLiteral("opens ") + modal->windowTitle();
            modal->close();
        }
    });
    watcher.start();
    // The focus is set before it is noted, so only a move away from the target counts. The key is
    // sent to the target even if a modal window keeps the focus elsewhere.
    target->setFocus(Qt::OtherFocusReason);
    QWidget *const focusBefore = QApplication::focusWidget();
    QTest::keySequence(target, key);
    QTest::qWait(20);
    watcher.stop();
    desk.settle();

    for (qsizetype i = messages; i < desk.prompts.shown.size(); ++i)
        effects << QStringLiteral("message ") + desk.prompts.shown.at(i).text;
    if (desk.window.list().generation() != generation)
        effects << QStringLiteral("reload");
    if (desk.part0()->text() != status)
        effects << QStringLiteral("status ") + desk.part0()->text();
    if (desk.table()->model()->rowCount() != rows)
        effects << QStringLiteral("rows %1").arg(desk.table()->model()->rowCount());
    if (!exported.isEmpty())
        effects << QStringLiteral("triggers 导出当前的信息");
    if (!imported.isEmpty())
        effects << QStringLiteral("triggers 导入CSV表格");
    // A closing window moves the focus as well, so a focus move is named only when the window
    // stayed open.
    if (!top->isVisible())
        effects << QStringLiteral("closes ") + top->objectName();
    else if (QApplication::focusWidget() != focusBefore && QApplication::focusWidget())
        effects << QStringLiteral("focus ") + QApplication::focusWidget()->objectName();
    return effects;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // window: the window on top when the key is pressed; target: the control that has the focus,
    // as window/control; effects: what the key did (see pressAndWatch).
    void keys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QStringList>("effects");
        const QString main = QStringLiteral("MainWindow");
        const QString editor = QStringLiteral("RecordEditor");
        const QString lists = QStringLiteral("LookupListEditor");
        const QStringList none;
        const QStringList add { "opens 新建招聘信息" };
        const QStringList modify { "opens 修改招聘信息" };

        QTest::newRow("Ctrl+N from the list") << main << "MainWindow/超级列表框1" << QKeySequence("Ctrl+N") << add;
        QTest::newRow("Ctrl+N from the search text") << main << "MainWindow/编辑框1" << QKeySequence("Ctrl+N") << add;
        QTest::newRow("Return on the list")
            << main << "MainWindow/超级列表框1" << QKeySequence(Qt::Key_Return) << modify;
        QTest::newRow("Enter on the list") << main << "MainWindow/超级列表框1" << QKeySequence(Qt::Key_Enter) << modify;
        QTest::newRow("F2 on the list") << main << "MainWindow/超级列表框1" << QKeySequence(Qt::Key_F2) << modify;
        QTest::newRow("Delete on the list")
            << main << "MainWindow/超级列表框1" << QKeySequence(Qt::Key_Delete)
            << QStringList { "message 您确定要删除选择好的这1个信息吗？", "reload", "rows 1" };
        QTest::newRow("Delete in the search text edits it")
            << main << "MainWindow/编辑框1" << QKeySequence(Qt::Key_Delete) << none;
        QTest::newRow("Return in the search text")
            << main << "MainWindow/编辑框1" << QKeySequence(Qt::Key_Return)
            << QStringList { "reload", "status 根据应聘者，搜索：张 的结果", "rows 1" };
        QTest::newRow("Ctrl+F") << main << "MainWindow/超级列表框1" << QKeySequence("Ctrl+F")
                                << QStringList { "focus 编辑框1" };
        QTest::newRow("F5 from a date box")
            << main << "MainWindow/日期框1" << QKeySequence(Qt::Key_F5) << QStringList { "reload" };
        QTest::newRow("Ctrl+E") << main << "MainWindow/超级列表框1" << QKeySequence("Ctrl+E")
                                << QStringList { "triggers 导出当前的信息" };
        QTest::newRow("Ctrl+I") << main << "MainWindow/组合框1" << QKeySequence("Ctrl+I")
                                << QStringList { "triggers 导入CSV表格" };
        // Every key of the window works from every field of it, also those whose text box takes
        // Ctrl+E, Ctrl+F and the like as editing keys.
        for (const char *field : { "编辑框1", "日期框1", "日期框2", "组合框1" }) {
            const QString target = QStringLiteral("MainWindow/") + QString::fromUtf8(field);
            QTest::addRow("Ctrl+E from %s", field)
                << main << target << QKeySequence("Ctrl+E") << QStringList { "triggers 导出当前的信息" };
            QTest::addRow("Ctrl+I from %s", field)
                << main << target << QKeySequence("Ctrl+I") << QStringList { "triggers 导入CSV表格" };
            QTest::addRow("Ctrl+N from %s", field) << main << target << QKeySequence("Ctrl+N") << add;
            QTest::addRow("F5 from %s", field)
                << main << target << QKeySequence(Qt::Key_F5) << QStringList { "reload" };
            if (target != QStringLiteral("MainWindow/编辑框1"))
                QTest::addRow("Ctrl+F from %s", field)
                    << main << target << QKeySequence("Ctrl+F") << QStringList { "focus 编辑框1" };
        }

        QTest::newRow("editor: Ctrl+S") << editor << "RecordEditor/编辑框3" << QKeySequence("Ctrl+S")
                                        << QStringList { "message 保存成功！", "reload", "closes RecordEditor" };
        QTest::newRow("editor: Return in the applicant")
            << editor << "RecordEditor/编辑框1" << QKeySequence(Qt::Key_Return)
            << QStringList { "message 保存成功！", "reload", "closes RecordEditor" };
        QTest::newRow("editor: Esc") << editor << "RecordEditor/日期框1" << QKeySequence(Qt::Key_Escape)
                                     << QStringList { "closes RecordEditor" };
        // The main window's keys are silent while a modal window is open, also when a key reaches
        // one of its controls.
        for (const char *key : { "Ctrl+N", "F5", "Ctrl+E", "Ctrl+I", "Ctrl+F" }) {
            QTest::addRow("editor: %s", key) << editor << "RecordEditor/编辑框1" << QKeySequence(key) << none;
            QTest::addRow("editor: %s sent to the list", key)
                << editor << "MainWindow/超级列表框1" << QKeySequence(key) << none;
        }
        QTest::newRow("editor: Delete sent to the list")
            << editor << "MainWindow/超级列表框1" << QKeySequence(Qt::Key_Delete) << none;
        QTest::newRow("editor: F2 sent to the list")
            << editor << "MainWindow/超级列表框1" << QKeySequence(Qt::Key_F2) << none;

        QTest::newRow("lookup list: Ctrl+S saves the list only")
            << lists << "LookupListEditor/编辑框1" << QKeySequence("Ctrl+S")
            << QStringList { "message 保存主体成功！", "closes LookupListEditor" };
        QTest::newRow("lookup list: Esc") << lists << "LookupListEditor/编辑框1" << QKeySequence(Qt::Key_Escape)
                                          << QStringList { "closes LookupListEditor" };
        QTest::newRow("lookup list: Ctrl+N") << lists << "LookupListEditor/编辑框1" << QKeySequence("Ctrl+N") << none;
    }

    void keys()
    {
        QFETCH(QString, window);
        QFETCH(QString, target);
        QFETCH(QKeySequence, key);
        Desk desk;
        QVERIFY(desk.setUp(2));

        // Stays in place if the callback does not run, so a window that failed to open cannot pass
        // for a key without effect, for which the expected list is empty.
        QStringList effects { QStringLiteral("<window not opened>") };
        withWindowOnTop(desk, window, [&](QWidget *top) {
            const QString windowName = target.section(QLatin1Char('/'), 0, 0);
            // The window named before the slash need not be the one on top. With RecordEditor on
            // top and the target MainWindow/超级列表框1, the control comes from the main window behind
            // it, which is how keys reach a blocked window.
            QWidget *holder = windowName == top->objectName() ? top
                : windowName == QStringLiteral("MainWindow")  ? static_cast<QWidget *>(&desk.window)
                                                              : top->parentWidget();
            auto *control = holder ? holder->findChild<QWidget *>(target.section(QLatin1Char('/'), 1)) : nullptr;
            effects = control ? pressAndWatch(desk, top, control, key) : QStringList { QStringLiteral("<no control>") };
        });
        QTEST(effects, "effects");
    }

    // Keys that jump far take the selection along, so that Delete never removes a row out of sight:
    // keys pressed on the list from its top row (current and selected; "Scroll" moves the scroll
    // bar to the end, as the wheel does), the current row reached (-1: not checked) and the rows
    // selected (-1: the current row). Delete then asks while a selected row is in sight and removes
    // the selected rows.
    void keysNeverActOnAnUnseenRow_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("selected");
        QList<int> all(60);
        std::iota(all.begin(), all.end(), 0);

        QTest::newRow("Ctrl+End") << QStringList { "Ctrl+End" } << 59 << QList<int> { 59 };
        QTest::newRow("Ctrl+Home") << QStringList { "Ctrl+End", "Ctrl+Home" } << 0 << QList<int> { 0 };
        QTest::newRow("Ctrl+Shift+End extends") << QStringList { "Ctrl+Shift+End" } << 59 << all;
        // Ctrl+End goes to row 59 and Up selects 58, where the extension starts. Extended to the
        // top, it covers rows 0 to 58, which is 59 rows.
        QTest::newRow("Ctrl+Shift+Home extends")
            << QStringList { "Ctrl+End", "Up", "Ctrl+Shift+Home" } << 0 << all.mid(0, 59);
        // How far a page goes depends on the height of the window, so no row number can be given
        // in advance.
        QTest::newRow("Ctrl+Page Down") << QStringList { "Ctrl+PgDown" } << -1 << QList<int> { -1 };
        QTest::newRow("Ctrl+Page Up") << QStringList { "Ctrl+End", "Ctrl+PgUp" } << -1 << QList<int> { -1 };
        QTest::newRow("Ctrl+Down moves alone") << QStringList { "Ctrl+Down", "Ctrl+Down" } << 2 << QList<int> { 0 };
        QTest::newRow("Ctrl+Space adds the row")
            << QStringList { "Ctrl+Down", "Ctrl+Down", "Ctrl+Space" } << 2 << QList<int> { 0, 2 };
        // Forty steps take the current row to 40 while row 0 stays selected far above. Delete has
        // to bring row 0 back into sight before it asks.
        QTest::newRow("Ctrl+Down far away") << QStringList(40, QStringLiteral("Ctrl+Down")) << 40 << QList<int> { 0 };
        QTest::newRow("scrolled away") << QStringList { "Scroll" } << 0 << QList<int> { 0 };
    }

    void keysNeverActOnAnUnseenRow()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, current);
        QFETCH(QList<int>, selected);
        Desk desk;
        QVERIFY(desk.setUp(60));
        QTableView *list = desk.table();
        for (const QString &key : keys) {
            if (key == QStringLiteral("Scroll"))
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            else
                QTest::keySequence(list, QKeySequence(key));
        }
        const int reached = list->currentIndex().row();
        if (current >= 0)
            QCOMPARE(reached, current);
        else
            QVERIFY(reached > 0 && reached < 59);
        // With the reached row in place of -1, the comparison demands that the page keys selected
        // this row and no other.
        std::replace(selected.begin(), selected.end(), -1, reached);
        QCOMPARE(desk.selectedRows(), selected);

        QStringList asked;
        bool shown = false;
        // Looks at the list while the question is up and nothing is deleted yet. One selected row
        // in sight is enough, since 60 selected rows need not fit the view. Column 6 is the
        // applicant: the names are noted because row numbers shift once rows are deleted.
        desk.prompts.whileShown = [&] {
            const QList<int> rows = desk.selectedRows();
            shown = std::any_of(rows.cbegin(), rows.cend(), [&](int row) { return desk.inSight(row); });
            for (int row : rows)
                asked << list->model()->index(row, 6).data().toString();
        };
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(desk.settle());
        QCOMPARE(desk.prompts.texts(),
            QStringList { QStringLiteral("您确定要删除选择好的这%1个信息吗？").arg(selected.size()) });
        QVERIFY2(shown, "no selected row in sight while Delete asks");
        QCOMPARE(list->model()->rowCount(), 60 - selected.size());
        for (int row = 0; row < list->model()->rowCount(); ++row)
            QVERIFY(!asked.contains(list->model()->index(row, 6).data().toString()));
    }

    // The list walks with the arrow keys, Page Up/Down and Ctrl+Home/End; Shift extends the selection,
    // Ctrl moves without selecting and Ctrl+Space adds the current row.
    void listKeysWalkAndExtendTheSelection()
    {
        Desk desk;
        QVERIFY(desk.setUp(60));
        QTableView *list = desk.table();
        const auto selected = [list] {
            QList<int> rows;
            for (const QModelIndex &index : list->selectionModel()->selectedRows())
                rows << index.row();
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        const auto press = [list](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(list, key, modifiers);
        };

        press(Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(selected(), QList<int> { 1 });
        press(Qt::Key_Down, Qt::ShiftModifier);
        press(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<int> { 1, 2, 3 }));
        press(Qt::Key_Up);
        QCOMPARE(selected(), QList<int> { 2 });
        press(Qt::Key_Down, Qt::ControlModifier);
        press(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(list->currentIndex().row(), 4);
        press(Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(selected(), (QList<int> { 2, 4 }));

        press(Qt::Key_PageDown);
        const int pageRow = list->currentIndex().row();
        QVERIFY2(pageRow > 10 && pageRow < 59, qPrintable(QString::number(pageRow)));
        press(Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(list->currentIndex().row(), 4);
        QCOMPARE(selected().size(), pageRow - 4 + 1);
        press(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(list->currentIndex().row(), 59);
        press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(list->currentIndex().row(), 0);
        press(Qt::Key_Down);
        QCOMPARE(selected(), QList<int> { 1 });

        // Return then opens the row the keys reached.
        QString applicant;
        QPointer<QTimer> look = whenModal([&](QWidget *editor) {
            applicant = editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text();
            editor->close();
            return true;
        });
        press(Qt::Key_Return);
        stopLooking(look);
        QCOMPARE(applicant, list->model()->index(1, 6).data().toString());

        // A row scrolled out of sight by the wheel comes back into sight before it is opened.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(!desk.inSight(1));
        desk.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk.window));
        list->setFocus();
        bool seen = false;
        look = whenModal([&](QWidget *editor) {
            seen = desk.inSight(1);
            editor->close();
            return true;
        });
        press(Qt::Key_F2);
        stopLooking(look);
        QVERIFY(seen);
    }
};

// The application object made here is also what the tests ask for the active modal window and the
// focus.
QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
