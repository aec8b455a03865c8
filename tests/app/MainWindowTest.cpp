#include "MainWindow.h"
#include "AddedFields.h"
#include "CsvFormat.h"
#include "ExchangeCommands.h"
#include "InEditor.h"
#include "LayoutCheck.h"
#include "OtherProgram.h"
#include "RecordListController.h"
#include "RecordListModel.h"
#include "ReportWindow.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TextCodec.h"
#include "WriteProtection.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {
// A main window over a fresh run directory, started as the program starts it: the file is opened
// by start().
struct Window {
    // The order of these three members matters: the window's initialiser takes the store and the
    // prompts, so both must be declared above it. Destruction runs the other way round, so the
    // window goes first, while what it was given still exists.
    TestDatabase store { TestDatabase::FileOpening::Later };
    ScriptedPrompts prompts;
    MainWindow window { store.runDirectory(), store.records(), prompts };

    // Every index but 0 yields part1. The result is null when the label does not exist, and
    // callers use it without a check.
    QLabel *part(int i)
    {
        return window.findChild<QLabel *>(i == 0 ? QStringLiteral("part0") : QStringLiteral("part1"));
    }
    QTableView *table() { return window.findChild<QTableView *>(QStringLiteral("超级列表框1")); }
    // Runs the event loop until the list reports that it is not loading, for at most ten seconds,
    // and returns false on a timeout, so calls belong inside QVERIFY. It returns at once when no
    // reading is under way, so start the reading first.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !window.list().isLoading(); }, 10000);
    }
};
}

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithAllRecords()
    {
        Window w;
        QCOMPARE(w.part(1)->text(), QStringLiteral("青禾招聘系统 正式版"));
        QVERIFY(w.window.start());
        if (!TestDatabase::onServer())
            QVERIFY(QFile::exists(RunDirectory::databaseFile(w.store.runDirectory())));
        QVERIFY(w.settle());
        QCOMPARE(w.part(0)->text(), QStringLiteral("所有信息"));
        QCOMPARE(w.part(1)->text(), QStringLiteral("欢迎使用《远帆招聘通》"));
        auto *view = w.window.findChild<QMenu *>(QStringLiteral("查看状态"));
        QStringList checked;
        for (QAction *a : view->actions()) {
            if (a->isChecked())
                checked << a->text();
        }
        QCOMPARE(checked, QStringList { QStringLiteral("所有信息") });
        QCOMPARE(w.window.windowTitle(), QStringLiteral("远帆招聘系统"));
        QVERIFY(w.prompts.shown.isEmpty());
    }

    // The program starts reading the records before it builds the window around the list: the window
    // shows the view that was started, its summary once the rows are in, and start() reads nothing twice.
    // A database that cannot be opened is read by nobody and told at start().
    void startsWithTheReadingBegunBeforeTheWindow()
    {
        SKIP_ON_SERVER("starts on files of its own: a filled one and one that is no database");
        QTemporaryDir dir;
        {
            TestFile filling;
            QVERIFY(filling.openInRunDirectory(dir.path()));
            QVERIFY(fillRecords(filling, 200));
        }
        TestFile db;
        ScriptedPrompts prompts;
        MainWindow window(dir.path(), db, prompts, MainWindow::startReading(dir.path(), db, prompts));
        QCOMPARE(window.list().generation(), 1);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("part0"))->text(), QStringLiteral("所有信息"));
        QStringList checked;
        for (QAction *a : window.findChild<QMenu *>(QStringLiteral("查看状态"))->actions()) {
            if (a->isChecked())
                checked << a->text();
        }
        QCOMPARE(checked, QStringList { QStringLiteral("所有信息") });
        QVERIFY(window.start());
        QCOMPARE(window.list().generation(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !window.list().isLoading(); }, 10000));
        QCOMPARE(window.list().model()->rowCount(), 200);
        QVERIFY(
            window.findChild<QLabel *>(QStringLiteral("part1"))->text().startsWith(QStringLiteral("当前共：200人")));
        QVERIFY(prompts.shown.isEmpty());

        QTemporaryDir broken;
        QVERIFY(QDir().mkpath(RunDirectory::dataFolder(broken.path())));
        QFile garbage(RunDirectory::databaseFile(broken.path()));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a database at all, just some text that fills more than a header would hold ........");
        garbage.close();
        TestFile unusable;
        ScriptedPrompts told;
        MainWindow refused(broken.path(), unusable, told, MainWindow::startReading(broken.path(), unusable, told));
        QCOMPARE(refused.list().generation(), 0);
        QVERIFY(!refused.start());
        QCOMPARE(told.shown.size(), 1);
        QCOMPARE(told.shown.first().text, QStringLiteral("数据库打开失败！"));
    }

    // What the user sees at start for a database file that cannot be used, and for one of no
    // bytes, which gets the empty database. A refused file keeps every byte.
    void startsOnlyOnAUsableDatabase_data()
    {
        QTest::addColumn<QString>("fault");
        // The value start() has to return for this fault. It also decides which half of the test's
        // checks applies.
        QTest::addColumn<bool>("starts");
        QTest::newRow("text, no database") << QStringLiteral("garbage") << false;
        QTest::newRow("cut inside a page") << QStringLiteral("cut") << false;
        QTest::newRow("read-only file") << QStringLiteral("read-only") << false;
        QTest::newRow("another program's exclusive lock") << QStringLiteral("locked") << false;
        QTest::newRow("zero bytes") << QStringLiteral("zero bytes") << true;
    }

    void startsOnlyOnAUsableDatabase()
    {
        SKIP_ON_SERVER("the faults of a database file");
        QFETCH(QString, fault);
        QFETCH(bool, starts);
        Window w;
        const QString path = RunDirectory::databaseFile(w.store.runDirectory());
        {
            TestFile filling;
            QVERIFY(filling.openInRunDirectory(w.store.runDirectory()));
            QVERIFY(fillRecords(filling, 200));
        }
        std::unique_ptr<WriteProtection> protection;
        std::unique_ptr<OtherProgram> other;
        if (fault == QStringLiteral("garbage") || fault == QStringLiteral("zero bytes")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (fault == QStringLiteral("garbage"))
                f.write("not a database at all, just some text that fills more than a header would hold ........");
        } else if (fault == QStringLiteral("cut")) {
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 300));
        } else if (fault == QStringLiteral("read-only")) {
            protection = std::make_unique<WriteProtection>(path);
            if (!protection->isActive())
                QSKIP("this file system lets the test's user write whatever its permissions say");
        } else {
            other = std::make_unique<OtherProgram>(path);
            QVERIFY2(other->run(QStringLiteral("begin exclusive; delete from main_qzpt_com")),
                qPrintable(other->errorMessage()));
            w.store.db().setBusyTimeout(200);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        QCOMPARE(w.window.start(), starts);
        other.reset();
        if (!starts) {
            QCOMPARE(w.prompts.shown.size(), 1);
            QCOMPARE(w.prompts.shown.first().text, QStringLiteral("数据库打开失败！"));
            QCOMPARE(w.prompts.shown.first().title, QStringLiteral("提示"));
            QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Error);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            return;
        }
        QVERIFY(w.settle());
        QVERIFY(w.prompts.shown.isEmpty());
        QCOMPARE(w.part(1)->text(), QStringLiteral("欢迎使用《远帆招聘通》"));
        QVERIFY(w.store.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
    }

    // While another program holds a write transaction, or after the file was deleted under the
    // running program, a save and a deletion fail with a message that says why, the list
    // keeps the records, nothing waits for ever, and a backup still holds every record.
    void savesFailVisiblyWhileTheFileIsHeldOrGone_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("another program's write transaction") << false;
        QTest::newRow("file deleted") << true;
    }

    void savesFailVisiblyWhileTheFileIsHeldOrGone()
    {
        SKIP_ON_SERVER("another program's write transaction and a deleted file are the file's");
        QFETCH(bool, deleted);
        Window w;
        QVERIFY(w.window.start());
        w.store.db().setBusyTimeout(200);
        QVERIFY(fillRecords(w.store.db(), 50));
        w.window.list().reload({ true, QString() });
        // The start's own reload may still be on its way out; a command would read it again.
        QTRY_VERIFY(!w.window.list().isLoading());
        const QString path = RunDirectory::databaseFile(w.store.runDirectory());
        std::unique_ptr<OtherProgram> other;
        if (deleted) {
#ifdef Q_OS_WIN
            QSKIP("Windows deletes no file that a program has open");
#endif
            QVERIFY(QFile::remove(path));
        } else {
            other = std::make_unique<OtherProgram>(path);
            QVERIFY2(other->run(QStringLiteral("begin immediate; insert into main_qzpt_com (yps) values ('其他程序')")),
                qPrintable(other->errorMessage()));
        }

        bool editorStayedOpen = false;
        inEditor(w.window, MainWindow::Command::AddRecord, [&](QWidget *editor) {
            editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("张三"));
            editor->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(QStringLiteral("1"));
            QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("按钮1")), Qt::LeftButton);
            editorStayedOpen = editor->isVisible();
        });
        QVERIFY(editorStayedOpen);
        // The input is not to blame: the message says what is.
        QCOMPARE(w.prompts.texts(),
            QStringList {
                deleted ? QStringLiteral("无法写入数据库文件！") : QStringLiteral("数据库正忙，请稍后再试！") });
        QCOMPARE(w.prompts.shown.first().title, QStringLiteral("提示"));

        w.table()->selectRow(0);
        w.window.run(MainWindow::Command::Delete);
        QCOMPARE(w.prompts.texts().mid(1),
            (QStringList { QStringLiteral("您确定要删除选择好的这1个信息吗？"),
                deleted ? QStringLiteral("操作失败！") : QStringLiteral("数据库正忙，请稍后再试！") }));
        QCOMPARE(w.table()->model()->rowCount(), 50);

        const QString copy = QDir(w.store.runDirectory()).filePath(QStringLiteral("copy.qzpt"));
        w.prompts.files.enqueue(copy);
        w.window.run(MainWindow::Command::Backup);
        QCOMPARE(w.prompts.texts().last(), QStringLiteral("数据库备份成功！！！"));
        {
            TestFile backup;
            QVERIFY(backup.open(copy));
            QCOMPARE(backup.number(QStringLiteral("select count(*) from main_qzpt_com")), 50);
        }
        if (deleted) {
            QVERIFY(!QFile::exists(path));
            return;
        }
        // The other program lets go: the same save goes through.
        QVERIFY(other->run(QStringLiteral("rollback")));
        other.reset();
        QVERIFY(w.store.execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values ('张三', '1')")));
        w.window.list().reload({ true, QString() });
        QCOMPARE(w.table()->model()->rowCount(), 51);
    }

    // Another program holds the file: a save, a deletion and an import wait for it (here a second
    // and a half) while the window paints and its timers run, and then say that the file is busy.
    void windowLivesWhileTheFileIsHeld_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << QStringLiteral("save");
        QTest::newRow("deletion") << QStringLiteral("deletion");
        QTest::newRow("import") << QStringLiteral("import");
    }

    void windowLivesWhileTheFileIsHeld()
    {
        SKIP_ON_SERVER("another program's lock is the file's; TeamEditionTest holds a record on the server");
        QFETCH(QString, command);
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(fillRecords(w.store.db(), 20));
        w.window.list().reload({ true, QString() });
        QVERIFY(w.settle());
        w.store.db().setBusyTimeout(1500);
        const QString importFile = QDir(w.store.runDirectory()).filePath(QStringLiteral("导入.csv"));
        {
            QFile file(importFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(CsvFormat::headerLine());
            file.write(TextCodec::toGbk(AddedFields::lines(QStringLiteral("3月份,2015-03-07,周六,远帆,王五,新人,139,赵六,否,,否\r\n"))));
        }
        OtherProgram other(RunDirectory::databaseFile(w.store.runDirectory()));
        QVERIFY2(other.run(QStringLiteral("begin immediate; insert into main_qzpt_com (yps) values ('其他程序')")),
            qPrintable(other.errorMessage()));

        int ticks = 0;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
        int ticksWaited = 0;
        if (command == QStringLiteral("save")) {
            w.table()->selectRow(0);
            inEditor(w.window, MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
                editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->setPlainText(QStringLiteral("改"));
                clock.start(50);
                QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
                ticksWaited = ticks;
            });
        } else if (command == QStringLiteral("deletion")) {
            w.table()->selectRow(0);
            clock.start(50);
            w.window.run(MainWindow::Command::Delete);
            ticksWaited = ticks;
        } else {
            w.prompts.files.enqueue(importFile);
            clock.start(50);
            w.window.findChild<QAction *>(QStringLiteral("导入CSV表格"))->trigger();
            // The window's own thread is free at once; what counts is that it stays so while the
            // import waits.
            QTRY_VERIFY_WITH_TIMEOUT(!w.window.exchange().isImporting(), 10000);
            ticksWaited = ticks;
        }
        clock.stop();
        QVERIFY(other.run(QStringLiteral("rollback")));
        QVERIFY2(w.prompts.texts().join(QLatin1Char(',')).contains(QStringLiteral("数据库正忙，请稍后再试！")),
            qPrintable(w.prompts.texts().join(QLatin1Char(','))));
        // A wait on the window's own thread would have let no tick through.
        QVERIFY2(ticksWaited >= 10, qPrintable(QString::number(ticksWaited)));
        QCOMPARE(w.store.count(), 20);
    }

    // Records that others add while the user reads the list land above the rows shown, with no
    // selection made and with one: the record at the top of the view stays at the top, and the
    // selected one stays selected and current. A colleague's change brings a live reload; F5 reads
    // the list afresh and keeps the place as well.
    void reloadKeepsTheRowsInView_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("live");
        QTest::newRow("nothing selected") << false << true;
        QTest::newRow("a record selected") << true << true;
        QTest::newRow("F5, a record selected") << true << false;
    }

    void reloadKeepsTheRowsInView()
    {
        QFETCH(bool, selected);
        QFETCH(bool, live);
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        QVERIFY(w.store.fill(300));
        w.window.list().reload({ true, QString() });
        QVERIFY(w.settle());
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTableView *table = w.table();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
        const int topRow = table->rowAt(0);
        QVERIFY(topRow > 0);
        const qint64 topId = w.window.list().model()->rows().id(topRow);
        const qint64 selectedId = w.window.list().model()->rows().id(topRow + 2);
        if (selected)
            table->selectRow(topRow + 2);
        // Dated after and before every other: whichever way the list is ordered, some come above.
        for (int i = 0; i < 40; ++i) {
            QVERIFY(w.store.insert({ i % 2 ? QStringLiteral("2099-01-01") : QStringLiteral("1999-01-01"), QString(),
                        QString(), QStringLiteral("新人%1").arg(i), QString::number(i), QString(), QStringLiteral("否"),
                        QString(), QStringLiteral("否") })
                > 0);
        }
        if (live) {
            ReloadRequest request;
            request.wait = true;
            request.live = true;
            w.window.list().reload(request);
        } else {
            table->setFocus();
            QTest::keyClick(table, Qt::Key_F5);
        }
        QVERIFY(w.settle());
        QCoreApplication::processEvents();
        const RecordRows &rows = w.window.list().model()->rows();
        QCOMPARE(rows.size(), 340);
        int nowRow = -1;
        for (int row = 0; row < rows.size(); ++row)
            if (rows.id(row) == topId)
                nowRow = row;
        QVERIFY(nowRow > topRow); // records did come above it
        QCOMPARE(rows.id(table->rowAt(0)), topId);
        if (selected) {
            QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(rows.id(table->selectionModel()->selectedRows().first().row()), selectedId);
            QCOMPARE(rows.id(table->currentIndex().row()), selectedId);
        }
    }

    // Sorted anew or filtered, the list keeps the selected record selected and current, and shows it.
    void anotherOrderKeepsTheSelectedRecordInSight_data()
    {
        QTest::addColumn<int>("column"); // sorted by this column; 0: the view 已到岗 instead
        QTest::newRow("sorted by telephone") << 7;
        QTest::newRow("sorted by date") << 2;
        QTest::newRow("view 已到岗") << 0;
    }

    void anotherOrderKeepsTheSelectedRecordInSight()
    {
        QFETCH(int, column);
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        QVERIFY(w.store.fill(500));
        w.window.list().reload({ true, QString() });
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTableView *table = w.table();
        const RecordRows &rows = w.window.list().model()->rows();
        int chosen = 200;
        if (column == 0) {
            // A record the filter keeps.
            while (chosen < rows.size() - 1 && !rows.isYes(chosen, RecordRows::Yndg))
                ++chosen;
        }
        const qint64 id = rows.id(chosen);
        table->selectRow(chosen);
        table->scrollTo(table->model()->index(chosen, 1));
        if (column == 0)
            w.window.list().showView(ViewKind::Arrived);
        else
            w.window.list().headerClicked(column);
        QVERIFY(w.settle());
        QCoreApplication::processEvents();
        const int now = table->currentIndex().row();
        QVERIFY(now >= 0);
        QCOMPARE(rows.id(now), id);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        QVERIFY(table->viewport()->rect().contains(table->visualRect(table->model()->index(now, 1))));
    }

    // A recruiter pages down to this week's rows (Page Down ten times), opens one with Enter,
    // changes it and saves with Ctrl+S: the list shows the saved record current, selected and in
    // sight, where the order puts it now. After a deletion the row that followed the deleted ones
    // is. Sorted by date, a changed date moves the record.
    void placeKeptAfterSaveAndDeletion_data()
    {
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<bool>("newDate");
        QTest::newRow("newest first, remark changed") << false << false;
        QTest::newRow("by date, remark changed") << true << false;
        QTest::newRow("by date, date changed") << true << true;
    }

    void placeKeptAfterSaveAndDeletion()
    {
        QFETCH(bool, byDate);
        QFETCH(bool, newDate);
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        QVERIFY(w.store.fill(1000));
        w.window.list().reload({ true, QString() });
        if (byDate)
            w.window.list().headerClicked(2);
        QVERIFY(w.settle());
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTableView *table = w.table();
        const RecordRows &rows = w.window.list().model()->rows();
        const auto inSight = [table](int row) {
            return table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 1)));
        };
        const auto selected = [table] {
            QList<int> at;
            for (const QModelIndex &index : table->selectionModel()->selectedRows())
                at << index.row();
            return at;
        };
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 1));
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(table, Qt::Key_PageDown);
        const int pagedTo = table->currentIndex().row();
        QVERIFY2(pagedTo > 100, qPrintable(QString::number(pagedTo)));
        const qint64 changed = rows.id(pagedTo);

        bool saved = false;
        const QPointer<QTimer> look = whenModal([&](QWidget *editor) {
            editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->setPlainText(QStringLiteral("本周面试"));
            if (newDate)
                editor->findChild<QDateEdit *>(QStringLiteral("日期框1"))->setDate(QDate(1990, 1, 2));
            // The editor's keys are its own once the application has made it the active window.
            const bool active = QTest::qWaitFor([editor] { return QApplication::activeWindow() == editor; });
            QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+S")));
            saved = active && !editor->isVisible();
            if (editor->isVisible())
                editor->close();
            return true;
        });
        QTest::keyClick(table, Qt::Key_Return);
        stopLooking(look);
        QVERIFY(saved);
        QCoreApplication::processEvents();
        const int now = table->currentIndex().row();
        QVERIFY(now >= 0);
        QCOMPARE(rows.id(now), changed);
        QCOMPARE(selected(), QList<int> { now });
        QVERIFY2(inSight(now), qPrintable(QString::number(now)));
        if (newDate)
            QCOMPARE(now, rows.size() - 1); // the oldest date: the end of the list
        else
            QCOMPARE(now, pagedTo);

        // Five rows from the one saved down are deleted: the sixth is current.
        const int first = std::min(now, rows.size() - 20);
        table->selectionModel()->select(QItemSelection(table->model()->index(first, 0),
                                            table->model()->index(first + 4, RecordListModel::ColumnCount - 1)),
            QItemSelectionModel::ClearAndSelect);
        const qint64 following = rows.id(first + 5);
        w.window.run(MainWindow::Command::Delete);
        QVERIFY(w.settle());
        QCoreApplication::processEvents();
        QCOMPARE(rows.size(), 995);
        const int after = table->currentIndex().row();
        QVERIFY(after >= 0);
        QCOMPARE(rows.id(after), following);
        QCOMPARE(after, first);
        QCOMPARE(selected(), QList<int> { after });
        QVERIFY(inSight(after));
    }

    // A list read at its top stays at its top: a colleague's newer records come into sight above
    // the one that was first, instead of out of sight above the view.
    void reloadAtTheTopStaysAtTheTop()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        QVERIFY(w.store.fill(300));
        w.window.list().reload({ true, QString() });
        QVERIFY(w.settle());
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTableView *table = w.table();
        QCOMPARE(table->rowAt(0), 0);
        const qint64 firstId = w.window.list().model()->rows().id(0);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(
                w.store.insert({ QStringLiteral("2099-01-01"), QString(), QString(), QStringLiteral("新人%1").arg(i),
                    QString::number(i), QString(), QStringLiteral("否"), QString(), QStringLiteral("否") })
                > 0);
        }
        ReloadRequest live;
        live.wait = true;
        live.live = true;
        w.window.list().reload(live);
        QVERIFY(w.settle());
        QCoreApplication::processEvents();
        const RecordRows &rows = w.window.list().model()->rows();
        QCOMPARE(rows.size(), 305);
        QVERIFY(rows.id(0) != firstId); // the new records came above
        QCOMPARE(table->rowAt(0), 0);
    }

    void designedControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Compared for labels and buttons only; the empty captions of the other widgets are not
        // looked at.
        QTest::addColumn<QString>("caption");
        QTest::newRow("透明标签1") << "透明标签1" << QRect(7, 72, 32, 16) << "根据";
        QTest::newRow("组合框1") << "组合框1" << QRect(39, 70, 81, 20) << "";
        QTest::newRow("编辑框1") << "编辑框1" << QRect(123, 70, 141, 20) << "";
        QTest::newRow("按钮1") << "按钮1" << QRect(270, 68, 40, 24) << "搜索";
        QTest::newRow("透明标签2") << "透明标签2" << QRect(332, 72, 20, 16) << "从";
        QTest::newRow("日期框1") << "日期框1" << QRect(350, 70, 110, 20) << "";
        QTest::newRow("透明标签3") << "透明标签3" << QRect(463, 72, 16, 16) << "到";
        QTest::newRow("日期框2") << "日期框2" << QRect(483, 70, 110, 20) << "";
        QTest::newRow("按钮2") << "按钮2" << QRect(597, 68, 37, 24) << "搜索";
        QTest::newRow("工具条1") << "工具条1" << QRect(0, 0, 688, 60) << "";
        QTest::newRow("透明标签5") << "透明标签5" << QRect(701, 26, 280, 40) << "远帆招聘系统";
        QTest::newRow("超级列表框1") << "超级列表框1" << QRect(1, 96, 1002, 552) << "";
    }

    // The window is neither started nor shown, so this checks the geometry and texts that the
    // constructor alone sets.
    void designedControls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        Window w;
        auto *widget = w.window.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), caption);
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), caption);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            QVERIFY(!combo->isEditable());
            QCOMPARE(combo->currentText(), QString());
            QCOMPARE(combo->count(), 6);
        }
    }

    void recordListColumns()
    {
        Window w;
        QTableView *t = w.table();
        // The remark's column takes what the others leave: a field added to the list takes its
        // width from it.
        QList<int> widths { 0, 60, 80, 70, 100, 70, 80, 100, 80, 60, 217 - AddedFields::listWidth(), 60 };
        for (int f = AddedFields::First; f < RecordFields::Count; ++f)
            widths << RecordFields::listWidth(RecordFields::Field(f));
        QCOMPARE(t->model()->columnCount(), widths.size());
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(t->columnWidth(c), widths[c]);
        QCOMPARE(t->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("备注（未到岗原因）"));
        QCOMPARE(t->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(t->verticalHeader()->defaultSectionSize(), 18);
    }

    // The rows follow from the outer size: the list is 19 narrower and 148 lower, column 10 gets
    // the width less 804 but never below 0, the title starts at the width less 320, and part0
    // takes the width less 750. For 1600 by 1000 that gives 1581 by 852, 796, 1280 and 850; for a
    // width of 760, column 10 would be -44 and becomes 0.
    void layoutRule_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("list");
        QTest::addColumn<int>("column10");
        QTest::addColumn<bool>("titleVisible");
        QTest::addColumn<int>("titleLeft");
        QTest::addColumn<int>("part0");
        QTest::newRow("design size") << QSize(1021, 700) << QSize(1002, 552) << 217 << true << 701 << 271;
        // The smallest width here that still shows the title: 1000 itself belongs to the wide side
        // of the rule. Where the title is hidden, the 0 given for its left edge is not compared.
        QTest::newRow("exactly 1000") << QSize(1000, 600) << QSize(981, 452) << 196 << true << 680 << 250;
        QTest::newRow("narrow") << QSize(900, 500) << QSize(881, 352) << 96 << false << 0 << 150;
        QTest::newRow("wide") << QSize(1600, 1000) << QSize(1581, 852) << 796 << true << 1280 << 850;
        QTest::newRow("narrower than the fixed columns") << QSize(760, 400) << QSize(741, 252) << 0 << false << 0 << 10;
    }

    void layoutRule()
    {
        QFETCH(QSize, size);
        QFETCH(bool, titleVisible);
        Window w;
        w.window.show();
        // The rule is stated for the outer size, frame included.
        const QSize frame = w.window.frameGeometry().size() - w.window.size();
        w.window.resize(size - frame);
        QTRY_COMPARE(w.window.frameGeometry().size(), size);
        QTEST(w.table()->size(), "list");
        QFETCH(int, column10);
        QCOMPARE(w.table()->columnWidth(10), std::max(0, column10 - AddedFields::listWidth()));
        auto *title = w.window.findChild<QLabel *>(QStringLiteral("透明标签5"));
        QCOMPARE(title->isVisible(), titleVisible);
        if (titleVisible)
            QTEST(title->x(), "titleLeft");
        QTEST(w.part(0)->width(), "part0");
        QCOMPARE(w.part(1)->width(), 750);
        // Known fault: the status bar's two parts, whose widths the layout rule takes from the outer
        // width, are together wider than the bar, so the second runs past its right edge or over the first.
        QEXPECT_FAIL("", "the status bar's parts do not fit in the bar", Continue);
        VERIFY_LAYOUT(&w.window);
        // Widening again brings the title back.
        w.window.resize(QSize(1021, 700) - frame);
        QTRY_VERIFY(title->isVisible());
        QCOMPARE(title->x(), 701);
    }

    void designedOuterSize()
    {
        Window w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The design size is the outer size, frame and caption bar included.
        QCOMPARE(w.window.frameGeometry().size(), QSize(1021, 700));
        QCOMPARE(w.table()->size(), QSize(1002, 552));
        // Known fault: the status bar's two parts, whose widths the layout rule takes from the outer
        // width, are together wider than the bar, so the second runs past its right edge or over the first.
        QEXPECT_FAIL("", "the status bar's parts do not fit in the bar", Continue);
        VERIFY_LAYOUT(&w.window);
    }

    // The date boxes reach back before 1752, so the range search finds every date the list shows.
    void dateRangeSearchReachesEarlyDates()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        // One date before the range, as Qt's default allows it, one on its last day and one far
        // outside it. They are written by SQL, so only the search below brings them into the list.
        for (const char *values : { "'1700-01-02','a'", "'1752-09-13','b'", "'2015-03-07','c'" }) {
            QVERIFY(w.store.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps) values(")
                + QString::fromUtf8(values) + QStringLiteral(")")));
        }
        auto *first = w.window.findChild<QDateEdit *>(QStringLiteral("日期框1"));
        auto *last = w.window.findChild<QDateEdit *>(QStringLiteral("日期框2"));
        first->setDate(QDate(1700, 1, 1));
        last->setDate(QDate(1752, 9, 13));
        // A date edit forces dates outside its range back to the limit, and by default that limit
        // is 14 September 1752. Reading both dates back proves that the boxes accept earlier ones.
        QCOMPARE(first->date(), QDate(1700, 1, 1));
        QCOMPARE(last->date(), QDate(1752, 9, 13));
        QTest::mouseClick(w.window.findChild<QWidget *>(QStringLiteral("按钮2")), Qt::LeftButton);
        QVERIFY(w.settle());
        // The last day counts: 1752-09-13 equals the upper date and is found, 2015-03-07 is not.
        // The two rows come newest first.
        QCOMPARE(w.table()->model()->rowCount(), 2);
        QCOMPARE(w.table()->model()->index(0, 2).data().toString(), QStringLiteral("1752-09-13"));
        QCOMPARE(w.table()->model()->index(1, 2).data().toString(), QStringLiteral("1700-01-02"));
    }

    // Status bar part 0 shows the search text as typed: tags stay text and are not drawn as markup.
    void statusBarShowsTextAsTyped()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        w.window.show();
        // A combo box that cannot be edited only selects an entry with exactly this text, so the
        // name must match one it offers.
        w.window.findChild<QComboBox *>(QStringLiteral("组合框1"))->setCurrentText(QStringLiteral("应聘者"));
        w.window.findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("<b>粗</b>"));
        QTest::mouseClick(w.window.findChild<QWidget *>(QStringLiteral("按钮1")), Qt::LeftButton);
        const QString shown = QStringLiteral("根据应聘者，搜索：<b>粗</b> 的结果");
        // By default a QLabel takes text with tags for rich text, so the tags in the search text
        // are what puts the label to the test.
        QCOMPARE(w.part(0)->text(), shown);
        // The label's accessible name is the text as it draws it: markup would drop the tags.
        QAccessibleInterface *drawn = QAccessible::queryAccessibleInterface(w.part(0));
        QVERIFY(drawn);
        QCOMPARE(drawn->text(QAccessible::Name), shown);
    }

    void toolbarAndMenus()
    {
        Window w;
        auto *bar = w.window.findChild<QToolBar *>(QStringLiteral("工具条1"));
        QStringList captions;
        for (QAction *a : bar->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
            (QStringList { "添加新招聘", "修改招聘信息", "-", "占比图表", "导入导出表格", "-", "删除招聘", "查看状态",
                "备份数据库", "统计报表" }));
        QCOMPARE(bar->iconSize(), QSize(32, 32));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        for (int i : { 4, 7 }) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(bar->actions().at(i)));
            QVERIFY(button && button->menu());
        }
        // The tenth button, the report's, is shown beside the others inside the toolbar's designed width:
        // none of the buttons goes to an overflow menu.
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        for (QAction *a : bar->actions()) {
            const QWidget *button = bar->widgetForAction(a);
            QVERIFY2(button && button->isVisible(), qPrintable(a->text()));
            QVERIFY2(button->geometry().right() < 688, qPrintable(a->text()));
        }
        QCOMPARE(bar->width(), 688);
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            // No tooltips: the tooltip request never reaches the button.
            QWidget *button = bar->widgetForAction(a);
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(button, &help);
            QCOMPARE(QToolTip::text(), QString());
        }

        const auto items = [&](const QString &menu) {
            QStringList out;
            for (QAction *a : w.window.findChild<QMenu *>(menu)->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return out;
        };
        QCOMPARE(items(QStringLiteral("导出导入")),
            (QStringList { "导出当前的信息", "导出选中的信息", "-", "导入CSV表格" }));
        QCOMPARE(items(QStringLiteral("查看状态")),
            (QStringList { "所有信息", "-", "已到岗", "未到岗", "-", "已录用跟踪", "未录用跟踪" }));
        QVERIFY(w.window.menuBar()->isHidden());

        // 查看状态 drops the view menu down.
        w.window.show();
        QVERIFY(!QApplication::activePopupWidget());
        w.window.action(MainWindow::Command::View)->trigger();
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("查看状态"));
        QApplication::activePopupWidget()->close();
    }

    void viewMenuSearchAndSortThroughTheWidgets()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        // The three rows differ in yndg: 是, 否 and NULL. The view 未到岗 must show two, so NULL counts
        // there like 否.
        for (const char *values : { "'2015-03-01','a','13800000001','是'", "'2015-03-02','b','13900000002','否'",
                 "'2015-03-03','c','13800000003',NULL" }) {
            QVERIFY(w.store.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,tel,yndg) values(")
                + QString::fromUtf8(values) + QStringLiteral(")")));
        }
        auto *menu = w.window.findChild<QMenu *>(QStringLiteral("查看状态"));
        const auto checked = [menu] {
            QStringList out;
            for (QAction *a : menu->actions()) {
                if (a->isChecked())
                    out << a->text();
            }
            return out;
        };
        for (QAction *a : menu->actions()) {
            if (a->text() == QStringLiteral("未到岗"))
                a->trigger();
        }
        QCOMPARE(checked(), QStringList { QStringLiteral("未到岗") });
        QCOMPARE(w.part(0)->text(), QStringLiteral("未到岗"));
        QVERIFY(w.settle());
        QCOMPARE(w.table()->model()->rowCount(), 2);

        auto *field = w.window.findChild<QComboBox *>(QStringLiteral("组合框1"));
        field->setCurrentText(QStringLiteral("电话号码"));
        QTest::keyClicks(w.window.findChild<QWidget *>(QStringLiteral("编辑框1")), QStringLiteral("138"));
        QTest::mouseClick(w.window.findChild<QWidget *>(QStringLiteral("按钮1")), Qt::LeftButton);
        // A search is none of the views, so it leaves no entry ticked.
        QCOMPARE(checked(), QStringList());
        QCOMPARE(w.part(0)->text(), QStringLiteral("根据电话号码，搜索：138 的结果"));
        // The number 138 matches a and c. The search replaces the view rather than narrowing it:
        // within 未到岗 only c would be left.
        QCOMPARE(w.table()->model()->rowCount(), 2);

        QHeaderView *header = w.table()->horizontalHeader();
        w.window.show();
        // Mouse events of a header go to its viewport. Ten pixels inside the section keeps clear
        // of its edge, where a press would start resizing the column instead of sorting.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
        QCOMPARE(w.table()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("日期 ↓"));
        // The first click on this column sorts it downwards, so c, with the latest date
        // 2015-03-03, comes first.
        QCOMPARE(w.table()->model()->index(0, 6).data().toString(), QStringLiteral("c"));
        QVERIFY(w.prompts.shown.isEmpty());
    }

    // A following add starts with the names of the row opened.
    void doubleClickOpensTheCurrentRowForModifying()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.store.execute(
            QStringLiteral("insert into main_qzpt_com (addtime,yys,yps,tel) values('2015-03-07','小李','张三','1')")));
        QVERIFY(w.store.execute(
            QStringLiteral("insert into main_qzpt_com (addtime,yps,tel) values('2015-03-08','李四','2')")));
        w.window.list().reload({ true, QString() });
        w.window.show();
        QTableView *t = w.table();
        t->setCurrentIndex(t->model()->index(1, 1));

        QString title;
        QString applicant;
        const QPointer<QTimer> look = whenModal([&](QWidget *editor) {
            title = editor->windowTitle();
            if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("编辑框1")))
                applicant = edit->text();
            editor->close();
            return true;
        });
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(1, 6)).center());
        stopLooking(look);
        QCOMPARE(title, QStringLiteral("修改招聘信息"));
        QCOMPARE(applicant, QStringLiteral("张三"));
        QCOMPARE(w.window.lastOpened().applicant, QStringLiteral("张三"));

        QString inviter;
        inEditor(w.window, MainWindow::Command::AddRecord, [&](QWidget *editor) {
            title = editor->windowTitle();
            applicant = editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text();
            inviter = editor->findChild<QComboBox *>(QStringLiteral("组合框2"))->currentText();
        });
        QCOMPARE(title, QStringLiteral("新建招聘信息"));
        QCOMPARE(applicant, QString());
        QCOMPARE(inviter, QStringLiteral("小李"));
    }

    // The report window opens from its toolbar button and by Ctrl+R, over the log the window shows.
    void reportFromTheToolbarAndItsKey()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        QVERIFY(w.store.execute(QStringLiteral("insert into main_qzpt_com (addtime,yys,yps,tel,yndg) "
                                               "values(?,'小李','张三','1','是')"),
            { QDate::currentDate().toString(Qt::ISODate) }));
        w.window.show();
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto *bar = w.window.findChild<QToolBar *>(QStringLiteral("工具条1"));
        for (int way = 0; way < 2; ++way) {
            QString opened;
            QString total;
            // The window counts on its worker once it opens: it is looked for until its figures are in.
            QTimer look;
            connect(&look, &QTimer::timeout, [&] {
                auto *report = qobject_cast<ReportWindow *>(QApplication::activeModalWidget());
                if (!report || report->objectName() != QStringLiteral("ReportWindow") || report->isCounting())
                    return;
                look.stop();
                opened = report->objectName() + QLatin1Char('/') + report->windowTitle();
                if (auto *table = report->findChild<QTableView *>(QStringLiteral("报表")))
                    total = table->model()->index(table->model()->rowCount() - 1, 1).data().toString();
                report->close();
            });
            look.start(20);
            if (way == 0)
                QTest::mouseClick(bar->widgetForAction(w.window.action(MainWindow::Command::Report)), Qt::LeftButton);
            else {
                // The main window is the active one again once the report window has closed.
                w.window.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&w.window));
                QTest::keyClick(&w.window, Qt::Key_R, Qt::ControlModifier);
            }
            QVERIFY2(opened == QStringLiteral("ReportWindow/统计报表"), way == 0 ? "the button" : "Ctrl+R");
            QCOMPARE(total, QStringLiteral("1"));
        }
    }

    // A user's round: add a record from the toolbar, find it at the top, change it by double-click
    // under a sorted view, then delete a selection from the toolbar.
    void addChangeAndDeleteThroughTheWindow()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        w.window.show();
        QTableView *t = w.table();
        const auto inEditor = [](const std::function<void(QWidget *)> &act) {
            whenModal([act](QWidget *editor) {
                act(editor);
                return true;
            });
        };
        const auto typeAndSave = [](QWidget *editor, const QString &applicant, const QString &telephone) {
            auto *name = editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"));
            auto *tel = editor->findChild<QLineEdit *>(QStringLiteral("编辑框2"));
            name->setText(applicant);
            tel->setText(telephone);
            QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("按钮1")), Qt::LeftButton);
        };

        for (const char *applicant : { "张三", "李四" }) {
            inEditor(
                [&](QWidget *editor) { typeAndSave(editor, QString::fromUtf8(applicant), QStringLiteral("138")); });
            w.window.run(MainWindow::Command::AddRecord);
        }
        QCOMPARE(t->model()->rowCount(), 2);
        QCOMPARE(t->model()->index(0, 6).data().toString(), QStringLiteral("李四"));
        QCOMPARE(w.part(1)->text(),
            QStringLiteral("当前共：2人，到岗的有：0人（占总人数的0%），录用跟踪的有：0人（占总人数的0%）"));

        // A duplicate is refused and the window stays open until closed.
        inEditor([&](QWidget *editor) {
            typeAndSave(editor, QStringLiteral("张三"), QStringLiteral("138"));
            editor->close();
        });
        w.window.run(MainWindow::Command::AddRecord);
        QCOMPARE(w.prompts.shown.last().text, QStringLiteral("该应聘者已存在！请勿重复添加！"));
        QCOMPARE(t->model()->rowCount(), 2);

        // Sorted by applicant ascending (pinyin: 李 before 张), change 李四 into 王五.
        w.window.list().headerClicked(6);
        w.window.list().headerClicked(6);
        QCOMPARE(t->model()->index(0, 6).data().toString(), QStringLiteral("李四"));
        t->setCurrentIndex(t->model()->index(0, 1));
        inEditor([&](QWidget *editor) { typeAndSave(editor, QStringLiteral("王五"), QStringLiteral("139")); });
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(0, 6)).center());
        QCOMPARE(t->model()->rowCount(), 2);
        QCOMPARE(t->model()->index(0, 6).data().toString(), QStringLiteral("王五"));
        QCOMPARE(t->model()->index(1, 6).data().toString(), QStringLiteral("张三"));
        QCOMPARE(t->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("应聘者 ↑"));

        // Delete the selected row after one confirmation.
        t->selectRow(1);
        const int before = int(w.prompts.shown.size());
        w.window.run(MainWindow::Command::Delete);
        QCOMPARE(w.prompts.shown.size(), before + 1);
        QCOMPARE(w.prompts.shown.last().text, QStringLiteral("您确定要删除选择好的这1个信息吗？"));
        QCOMPARE(t->model()->rowCount(), 1);
        QCOMPARE(t->model()->index(0, 6).data().toString(), QStringLiteral("王五"));
    }

    // A backup waiting for the store (another program's write here, a large log in use) leaves the
    // window painting, the status bar saying what it waits for; then it says how it went.
    void backupKeepsTheWindowPainting()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.store.fill(20));
        w.window.list().reload({ true, QString() });
        QVERIFY(w.settle());
        std::atomic<bool> held { false };
        std::thread holder([&] { w.store.hold(400, held); });
        while (!held)
            std::this_thread::yield();
        QStringList seen;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { seen << w.part(0)->text(); });
        timer.start(20);
        QTemporaryDir out;
        w.prompts.files.enqueue(out.filePath(QStringLiteral("copy.qzpt")));
        w.window.run(MainWindow::Command::Backup);
        timer.stop();
        holder.join();
        QVERIFY2(seen.count(QStringLiteral("正在备份数据库……")) >= 3, qPrintable(seen.join(QLatin1Char(','))));
        QVERIFY(w.prompts.texts().last().startsWith(QStringLiteral("数据库备份成功！！！")));
        QCOMPARE(w.part(0)->text(), QStringLiteral("所有信息"));
    }

    // A log moved from a file may number its records past 32 bits: the list shows, changes, deletes
    // and exports the records those ids name. Cut to 32 bits, 2^32 + 1 would name record 1 and 2^31
    // no record at all.
    void idsPastThirtyTwoBits()
    {
        Window w;
        QVERIFY(w.window.start());
        QVERIFY(w.settle());
        const qint64 low = 1, middle = Q_INT64_C(2147483648), high = Q_INT64_C(4294967297);
        const QString insert
            = QStringLiteral("insert into main_qzpt_com (id, addtime, yps, tel) values (?, '2016-05-01', ?, ?)");
        QVERIFY(w.store.execute(insert, { low, QStringLiteral("张三"), QStringLiteral("1381") }));
        QVERIFY(w.store.execute(insert, { middle, QStringLiteral("李四"), QStringLiteral("1382") }));
        QVERIFY(w.store.execute(insert, { high, QStringLiteral("王五"), QStringLiteral("1383") }));
        w.window.list().reload({ true, QString() });
        QVERIFY(w.settle());
        QTableView *t = w.table();
        const auto rowOf = [t](const QString &applicant) {
            for (int row = 0; row < t->model()->rowCount(); ++row)
                if (t->model()->index(row, 6).data().toString() == applicant)
                    return row;
            return -1;
        };
        QCOMPARE(t->model()->index(rowOf(QStringLiteral("王五")), 0).data().toString(), QString::number(high));
        QCOMPARE(w.window.list().model()->recordAt(rowOf(QStringLiteral("李四"))).id, middle);
        const auto applicantOf = [&w](qint64 id) {
            return w.store.rows(QStringLiteral("select yps from main_qzpt_com where id = ?"), { id })
                .join(QLatin1Char(','));
        };
        const auto change = [&](const QString &from, const QString &to) {
            t->setCurrentIndex(t->model()->index(rowOf(from), 1));
            inEditor(w.window, MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
                editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(to);
                QTest::mouseClick(editor->findChild<QWidget *>(QStringLiteral("按钮1")), Qt::LeftButton);
            });
            QVERIFY(w.settle());
        };
        change(QStringLiteral("王五"), QStringLiteral("王六"));
        change(QStringLiteral("李四"), QStringLiteral("李五"));
        QCOMPARE(applicantOf(high), QStringLiteral("王六"));
        QCOMPARE(applicantOf(middle), QStringLiteral("李五"));
        QCOMPARE(applicantOf(low), QStringLiteral("张三"));
        QCOMPARE(w.store.count(), 3);

        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("export.csv"));
        w.prompts.files.enqueue(path);
        w.window.exchange().exportRows({ rowOf(QStringLiteral("王六")) });
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString text = TextCodec::fromGbk(exported.readAll());
        QVERIFY(text.contains(QStringLiteral("王六,1383")));
        QVERIFY(!text.contains(QStringLiteral("张三")));

        t->selectRow(rowOf(QStringLiteral("王六")));
        w.window.run(MainWindow::Command::Delete);
        QVERIFY(w.settle());
        QCOMPARE(applicantOf(high), QString());
        QCOMPARE(w.store.count(), 2);
        QCOMPARE(applicantOf(low), QStringLiteral("张三"));
    }
};

// Provides main() with an application object and runs the class above. The class is declared in a
// source file, so its generated meta-object code has to be included below it.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
