#pragma once

#include "EditorSession.h"
#include "Record.h"
#include "RecordView.h"

#include <QHash>
#include <QMainWindow>
#include <QThreadPool>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class RecordStore;
class Prompts;
class RecordListController;
class RecordTableView;
class ExchangeCommands;
class WindowThreadStore;

// The main window: toolbar, search row, record list and status bar, laid out by MainLayout on every
// resize, with the toolbar and menu commands routed to the features.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const QString &runDirectory, RecordStore &db, Prompts &prompts, QWidget *parent = nullptr);
    // Takes over a list whose first reload was started before the window was built (see
    // startReading): on a large file the reading takes longest, so it runs while the widgets are made.
    MainWindow(const QString &runDirectory, RecordStore &db, Prompts &prompts,
        std::unique_ptr<RecordListController> list, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the database (creating it when missing) and shows all records. False when the database
    // cannot be opened: the user has been told and the program ends.
    bool start();

    // Opens the database and starts reading all records into a list that a window is then built
    // around; the window's start() tells the user when the database could not be opened. prepare
    // sees the list before its first reading (a team's log gives it the feed of its changes).
    static std::unique_ptr<RecordListController> startReading(const QString &runDirectory, RecordStore &db,
        Prompts &prompts, const std::function<void(RecordListController &list)> &prepare = {});

    // The commands of the toolbar, each held as its action.
    enum class Command { AddRecord, ModifyRecord, RatioChart, Exchange, Delete, View, Backup, Report };
    QAction *action(Command command) const;
    // What a click on the command's toolbar button does.
    void run(Command command);

    RecordListController &list() { return *m_list; }
    EditorSession &session() { return m_session; }
    // The row last opened for modification during this run, as the list showed it (the date in the
    // list's form); an empty record when the last modify found no current row. A new record starts
    // with its names.
    const Record &lastOpened() const { return m_lastOpened; }
    ExchangeCommands &exchange() { return *m_exchange; }

public Q_SLOTS:
    // A shared log's server cannot be reached now, or is back: a word over part 1's right end.
    void showServerReachable(bool reachable);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void backUp();
    void buildSearchRow(QWidget *central);
    void buildRecordList(QWidget *central);
    void buildMenus();
    void buildStatusBar();
    void buildShortcuts();
    void applyLayout();
    void modifyCurrentRow();
    void checkViewEntry(ViewKind kind);
    QList<int> selectedRows() const;
    void deleteSelectedRows();
    // Once the store is open: the commands a team's login may not run (adding a record, deleting,
    // backing up, importing) are greyed, each tooltip saying why, and a login that may not change
    // records sees its level in the title's tooltip. A single-user file allows everything.
    void applyRights();
    QLabel *m_readingState = nullptr; // over part 0's right end: a reading takes its time, Esc gives it up
    QLabel *m_serverState = nullptr; // over part 1's right end: the server cannot be reached, or is back

    QString m_runDirectory;
    // The store as the window and its editors use it: they never wait for it on their own thread
    // (a server's answer, or another program's lock on the file), and keep painting meanwhile.
    std::unique_ptr<WindowThreadStore> m_windowStore;
    RecordStore &m_db;
    Prompts &m_prompts;
    std::unique_ptr<RecordListController> m_list;
    EditorSession m_session;
    Record m_lastOpened;
    QHash<Command, QAction *> m_commands;
    std::unique_ptr<ExchangeCommands> m_exchange;

    QToolBar *m_toolbar = nullptr;
    QLabel *m_title = nullptr;
    QComboBox *m_field = nullptr;
    QLineEdit *m_searchText = nullptr;
    QPushButton *m_fieldSearch = nullptr; // its "搜索"
    QDateEdit *m_firstDay = nullptr;
    QDateEdit *m_lastDay = nullptr;
    RecordTableView *m_table = nullptr;
    QLabel *m_part0 = nullptr;
    QLabel *m_part1 = nullptr;
    QProgressBar *m_importProgress = nullptr;
    QProgressBar *m_deletionProgress = nullptr;
    QThreadPool m_backingUp; // the backup's copy
    QMenu *m_exchangeMenu = nullptr;
    QAction *m_exportView = nullptr; // 导出当前的信息
    QAction *m_exportSelection = nullptr; // 导出选中的信息
    QAction *m_importFile = nullptr; // 导入CSV表格
    QMenu *m_viewMenu = nullptr;
    QHash<ViewKind, QAction *> m_viewEntries; // the entries of 查看状态 by the view each shows
};
