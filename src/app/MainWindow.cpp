#include "MainWindow.h"

#include "Backup.h"
#include "Controls.h"
#include "Deletion.h"
#include "ExchangeCommands.h"
#include "FaultWording.h"
#include "ListColumn.h"
#include "MainLayout.h"
#include "OuterSize.h"
#include "Prompts.h"
#include "RatioChartWindow.h"
#include "RecordEditor.h"
#include "RecordListController.h"
#include "RecordStore.h"
#include "RecordTableView.h"
#include "ReportWindow.h"
#include "WindowKeys.h"
#include "WindowThreadStore.h"
#include "WorkerWait.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// The status bar's parts are narrow by design: the whole text shows when the mouse rests on one.
void showPart(QLabel *part, const QString &text)
{
    part->setText(text);
    // A tooltip would read tags in the text as markup: it gets the text escaped inside markup.
    part->setToolTip(
        text.isEmpty() ? QString() : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()));
}

using Controls::pixelFont;
using Controls::place;

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height,
    bool ownFont = true)
{
    auto *l = place(new QLabel(text, parent), name, left, top, width, height);
    if (ownFont)
        l->setFont(pixelFont(12));
    return l;
}

// The import's progress bar takes its width from part 0 while it is shown.
const int importProgressWidth = 120;


}

MainWindow::MainWindow(const QString &runDirectory, RecordStore &db, Prompts &prompts, QWidget *parent)
    : MainWindow(runDirectory, db, prompts, std::make_unique<RecordListController>(db, prompts), parent)
{
}

MainWindow::MainWindow(const QString &runDirectory, RecordStore &db, Prompts &prompts,
    std::unique_ptr<RecordListController> list, QWidget *parent)
    : QMainWindow(parent)
    , m_runDirectory(runDirectory)
    , m_windowStore(std::make_unique<WindowThreadStore>(db))
    , m_db(*m_windowStore)
    , m_prompts(prompts)
    , m_list(std::move(list))
    , m_session { m_db, prompts, *m_list, runDirectory }
    , m_exchange(std::make_unique<ExchangeCommands>(m_db, prompts, *m_list, runDirectory))
{
    // The icons are compiled into this library; a static library has to register them itself.
    Q_INIT_RESOURCE(icons);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("远帆招聘系统"));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    m_toolbar = new QToolBar(central);
    buildToolbar();
    m_title = label(central, "透明标签5", QStringLiteral("远帆招聘系统"), 701, 26, 280, 40, false);
    m_title->setFont(pixelFont(32,
        { QStringLiteral("华文中宋"), QStringLiteral("STZhongsong"), QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("serif") }));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: rgb(128,128,128); background: transparent;"));
    buildSearchRow(central);
    buildRecordList(central);
    buildMenus();
    buildStatusBar();
    buildShortcuts();

    connect(m_list.get(), &RecordListController::viewTextChanged, this,
        [this](const QString &text) { showPart(m_part0, text); });
    connect(m_list.get(), &RecordListController::summaryChanged, this,
        [this](const QString &text) { showPart(m_part1, text); });
    connect(m_list.get(), &RecordListController::viewChecked, this, &MainWindow::checkViewEntry);
    // Every reload keeps the user's place in the list.
    m_list->setView(m_table);
    // While rows are being read the list shows a busy cursor; the rest of the window stays usable.
    // A shared log's list keeps its rows meanwhile, and a reading that takes longer than a moment
    // says so over the end of part 0, with Esc to give it up.
    m_list->setKeepRowsWhileReading(m_db.team() != nullptr);
    connect(m_list.get(), &RecordListController::loadingChanged, this, [this](bool loading) {
        if (loading)
            m_table->viewport()->setCursor(Qt::BusyCursor);
        else
            m_table->viewport()->unsetCursor();
        if (!loading)
            m_readingState->hide();
        else
            QTimer::singleShot(1000, m_readingState, [this] {
                if (!m_list->isLoading())
                    return;
                m_readingState->adjustSize();
                const int shown = std::min(m_part0->width(), statusBar()->width() - m_part0->x());
                m_readingState->move(
                    shown - m_readingState->width() - 6, (m_part0->height() - m_readingState->height()) / 2);
                m_readingState->show();
                m_readingState->raise();
            });
    });
    auto *cancelReading = new QAction(this);
    cancelReading->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelReading->setShortcutContext(Qt::WindowShortcut);
    connect(cancelReading, &QAction::triggered, m_list.get(), &RecordListController::cancelReading);
    addAction(cancelReading);
    m_list->setDateRangeSource([this] { return std::make_pair(m_firstDay->date(), m_lastDay->date()); });
    // A list that started reading before the window was built told its view before anything
    // listened: the window shows it now. Its summary arrives once the rows are read.
    if (m_list->generation() > 0) {
        checkViewEntry(m_list->state().kind);
        showPart(m_part0, ListViews::entryOfView(m_list->state().kind));
        if (m_list->isLoading())
            m_table->viewport()->setCursor(Qt::BusyCursor);
    }

    OuterSize::apply(this, QSize(1021, 700), OuterSize::Sizing::Resizable);
    move(50, 50);
    applyLayout();
}

MainWindow::~MainWindow()
{
    // A running import ends after its current line with what it stored committed; the workers go
    // before the widgets they report to.
    m_exchange.reset();
    m_list.reset();
}

void MainWindow::buildToolbar()
{
    place(m_toolbar, "工具条1", 0, 0, 688, 60);
    m_toolbar->setFont(pixelFont(12));
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);

    struct Entry {
        const char *caption;
        const char *icon;
        Command command;
    };
    // The design's order, separators where it has them.
    const Entry entries[] = { { "添加新招聘", "add", Command::AddRecord },
        { "修改招聘信息", "edit", Command::ModifyRecord }, { nullptr, nullptr, {} },
        { "占比图表", "chart", Command::RatioChart }, { "导入导出表格", "exchange", Command::Exchange },
        { nullptr, nullptr, {} }, { "删除招聘", "delete", Command::Delete }, { "查看状态", "view", Command::View },
        { "备份数据库", "backup", Command::Backup },
        // Beyond the design's nine: the office's report, after the last of them, inside the toolbar's
        // width.
        { "统计报表", "report", Command::Report } };
    for (const Entry &entry : entries) {
        if (!entry.caption) {
            m_toolbar->addSeparator();
            continue;
        }
        QAction *action = m_toolbar->addAction(
            QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry.icon))), QString::fromUtf8(entry.caption));
        action->setObjectName(QString::fromUtf8(entry.caption));
        const Command command = entry.command;
        m_commands.insert(command, action);
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
        m_toolbar->widgetForAction(action)->installEventFilter(this);
    }
    m_toolbar->installEventFilter(this);
}

QAction *MainWindow::action(Command command) const
{
    return m_commands.value(command);
}

void MainWindow::buildSearchRow(QWidget *central)
{
    label(central, "透明标签1", QStringLiteral("根据"), 7, 72, 32, 16);
    m_field = place(new QComboBox(central), "组合框1", 39, 70, 81, 20);
    for (RecordFields::Field field : ListViews::searchFields())
        m_field->addItem(ListViews::searchCaption(field), int(field));
    m_field->setCurrentIndex(-1);
    m_searchText = place(new QLineEdit(central), "编辑框1", 123, 70, 141, 20);
    m_fieldSearch = place(new QPushButton(QStringLiteral("搜索"), central), "按钮1", 270, 68, 40, 24);
    label(central, "透明标签2", QStringLiteral("从"), 332, 72, 20, 16);
    m_firstDay = Controls::dateBox(central, "日期框1", 350, 70);
    label(central, "透明标签3", QStringLiteral("到"), 463, 72, 16, 16, false);
    m_lastDay = Controls::dateBox(central, "日期框2", 483, 70);
    auto *rangeSearch = place(new QPushButton(QStringLiteral("搜索"), central), "按钮2", 597, 68, 37, 24);

    connect(m_fieldSearch, &QPushButton::clicked, this, [this] {
        // No field chosen yet: the search waits for one.
        if (m_field->currentIndex() >= 0)
            m_list->fieldSearch(RecordFields::Field(m_field->currentData().toInt()), m_searchText->text());
    });
    connect(rangeSearch, &QPushButton::clicked, this, [this] { m_list->dateRangeSearch(); });
}

void MainWindow::buildRecordList(QWidget *central)
{
    m_table = place(new RecordTableView(central), "超级列表框1", 1, 96, 1002, 552);
    m_table->setModel(m_list->model());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setSortingEnabled(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(18);
    m_table->verticalHeader()->setDefaultSectionSize(18);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    for (int c = 0; c < RecordListModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, ListColumn::width(c));
    // Column 0 holds the record id for the editor, the deletion and the export; nobody sees it.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { m_list->headerClicked(column); });
    m_table->viewport()->installEventFilter(this);
}

void MainWindow::buildMenus()
{
    m_exchangeMenu = menuBar()->addMenu(QStringLiteral("导出导入"));
    m_exchangeMenu->setObjectName(QStringLiteral("导出导入"));
    // The entries keep their captions as object names, which tests and accessibility use; the
    // window holds them by pointer.
    const auto entry = [this](const QString &caption) {
        QAction *action = m_exchangeMenu->addAction(caption);
        action->setObjectName(caption);
        return action;
    };
    m_exportView = entry(QStringLiteral("导出当前的信息"));
    m_exportSelection = entry(QStringLiteral("导出选中的信息"));
    m_exchangeMenu->addSeparator()->setObjectName(QStringLiteral("-"));
    m_importFile = entry(QStringLiteral("导入CSV表格"));
    connect(m_exportView, &QAction::triggered, this, [this] { m_exchange->exportCurrentView(); });
    connect(m_exportSelection, &QAction::triggered, this, [this] {
        m_table->showSelection();
        m_exchange->exportRows(selectedRows());
    });
    connect(m_importFile, &QAction::triggered, this, [this] { m_exchange->importFile(); });

    m_viewMenu = menuBar()->addMenu(QStringLiteral("查看状态"));
    m_viewMenu->setObjectName(QStringLiteral("查看状态"));
    for (const ViewKind kind : ListViews::entryViews()) {
        // A separator before each pair of filters.
        if (kind == ViewKind::Arrived || kind == ViewKind::FollowedUp)
            m_viewMenu->addSeparator();
        const QString text = ListViews::entryOfView(kind);
        QAction *action = m_viewMenu->addAction(text);
        action->setObjectName(text);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, kind] { m_list->showView(kind); });
        m_viewEntries.insert(kind, action);
    }
    menuBar()->hide();

    // 导入导出表格 and 查看状态 carry a drop-down arrow: the arrow drops the menu below the button, a
    // click on the button itself drops it at the mouse position.
    for (const auto &[command, menu] :
        { std::pair { Command::Exchange, m_exchangeMenu }, std::pair { Command::View, m_viewMenu } }) {
        if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action(command)))) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条1"));
    bar->setSizeGripEnabled(false);
    m_part0 = new QLabel(bar);
    m_part0->setObjectName(QStringLiteral("part0"));
    m_part1 = new QLabel(QStringLiteral("青禾招聘系统 正式版"), bar);
    m_part1->setObjectName(QStringLiteral("part1"));
    // While an import runs, a bar between the two parts shows how much of its file is done.
    m_importProgress = new QProgressBar(bar);
    m_importProgress->setObjectName(QStringLiteral("importProgress"));
    m_importProgress->setRange(0, 100);
    m_importProgress->setFixedSize(importProgressWidth, 16);
    m_importProgress->setTextVisible(true);
    m_importProgress->hide();
    // A deletion of many rows shows its progress the same way.
    m_deletionProgress = new QProgressBar(bar);
    m_deletionProgress->setObjectName(QStringLiteral("deletionProgress"));
    m_deletionProgress->setRange(0, 100);
    m_deletionProgress->setFixedSize(importProgressWidth, 16);
    m_deletionProgress->hide();
    for (QWidget *part : std::initializer_list<QWidget *> { m_part0, m_importProgress, m_deletionProgress, m_part1 }) {
        if (auto *label = qobject_cast<QLabel *>(part)) {
            // The parts show search texts as typed: a tag in them is text, never markup.
            label->setTextFormat(Qt::PlainText);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            label->setFixedWidth(500);
        }
        bar->addWidget(part);
    }
    // Over the right end of part 0: shown while a reading takes longer than a moment.
    m_readingState = new QLabel(QStringLiteral("正在读取记录…（按Esc取消）"), m_part0);
    m_readingState->setObjectName(QStringLiteral("readingState"));
    m_readingState->hide();
    // Over the right end of part 1, which keeps its designed place and width: shown only while the
    // server of a shared log cannot be reached, and for a few seconds once it is back.
    m_serverState = new QLabel(m_part1);
    m_serverState->setObjectName(QStringLiteral("serverState"));
    m_serverState->setTextFormat(Qt::PlainText);
    m_serverState->hide();
    connect(m_exchange.get(), &ExchangeCommands::importSummaryChanged, this,
        [this](const QString &text) { showPart(m_part0, text); });

    connect(m_exchange.get(), &ExchangeCommands::importProgressChanged, m_importProgress, &QProgressBar::setValue);
    connect(m_exchange.get(), &ExchangeCommands::importingChanged, this, [this](bool importing) {
        m_importProgress->setVisible(importing);
        applyLayout();
    });
}

void MainWindow::buildShortcuts()
{
    // Keys of the whole window. They belong to the window rather than to the hidden menu bar, so they
    // work whichever control has the focus, and a modal window that is open takes them away.
    QList<QKeySequence> allKeys;
    const auto windowKey = [this, &allKeys](const QList<QKeySequence> &keys, const std::function<void()> &command) {
        allKeys << keys;
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, command);
        addAction(action);
    };
    const auto menuEntry = [](QAction *entry) { return [entry] { entry->trigger(); }; };
    windowKey({ QKeySequence(Qt::CTRL | Qt::Key_N) }, [this] { run(Command::AddRecord); });
    windowKey({ QKeySequence(Qt::CTRL | Qt::Key_F) }, [this] {
        m_searchText->setFocus(Qt::ShortcutFocusReason);
        m_searchText->selectAll();
    });
    windowKey({ QKeySequence(Qt::Key_F5) }, [this] { m_list->reload(); });
    windowKey({ QKeySequence(Qt::CTRL | Qt::Key_E) }, menuEntry(m_exportView));
    windowKey({ QKeySequence(Qt::CTRL | Qt::Key_I) }, menuEntry(m_importFile));
    windowKey({ QKeySequence(Qt::CTRL | Qt::Key_R) }, [this] { run(Command::Report); });
    for (QWidget *field : std::initializer_list<QWidget *> { m_field, m_searchText, m_firstDay, m_lastDay })
        WindowKeys::letThrough(field, allKeys);

    // Keys of the record list only: Enter and Delete keep their ordinary meaning in the search row.
    const auto listKey = [this](const QList<QKeySequence> &keys, const std::function<void()> &command) {
        auto *action = new QAction(m_table);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, command);
        m_table->addAction(action);
    };
    listKey({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2) },
        [this] { run(Command::ModifyRecord); });
    listKey({ QKeySequence(Qt::Key_Delete) }, [this] { run(Command::Delete); });

    // Enter in the search text runs the field search, as its "搜索" button does.
    connect(m_searchText, &QLineEdit::returnPressed, m_fieldSearch, &QPushButton::click);
}

std::unique_ptr<RecordListController> MainWindow::startReading(const QString &runDirectory, RecordStore &db,
    Prompts &prompts, const std::function<void(RecordListController &list)> &prepare)
{
    auto list = std::make_unique<RecordListController>(db, prompts);
    if (prepare)
        prepare(*list);
    if (db.openInRunDirectory(runDirectory))
        list->showView(ViewKind::All);
    return list;
}

bool MainWindow::start()
{
    if (!m_db.openInRunDirectory(m_runDirectory)) {
        FaultWording::tell(m_prompts, FaultWording::Notice::DatabaseNotOpened);
        return false;
    }
    // A list handed over by startReading is reading all records already.
    if (m_list->generation() == 0)
        m_list->showView(ViewKind::All);
    applyRights();
    return true;
}

void MainWindow::applyRights()
{
    // A command the login may not run is offered disabled, its tooltip saying why; the server
    // would refuse it anyway. A single-user file allows everything.
    const TeamExtras *team = m_db.team();
    const AccessRights rights = team ? team->rights() : AccessRights::everything();
    const auto limit = [&rights](QAction *action, AccessRights::Command needed) {
        if (!action || rights.allows(needed))
            return;
        action->setEnabled(false);
        action->setToolTip(rights.denial(needed));
    };
    limit(action(Command::AddRecord), AccessRights::Change);
    limit(action(Command::Delete), AccessRights::Delete);
    limit(action(Command::Backup), AccessRights::BackUp);
    limit(m_importFile, AccessRights::Import);
    if (!rights.allows(AccessRights::Change))
        m_title->setToolTip(QStringLiteral("当前权限：") + rights.level());
}

void MainWindow::run(Command command)
{
    // Keys follow their commands: what the toolbar offers greyed, its key does not do either.
    if (const QAction *offered = action(command); offered && !offered->isEnabled())
        return;
    switch (command) {
    case Command::AddRecord:
        RecordEditor::openForNew(m_session, m_lastOpened, this);
        break;
    case Command::ModifyRecord:
        modifyCurrentRow();
        break;
    case Command::RatioChart: {
        RatioChartWindow window(m_db, m_prompts, this);
        window.exec();
        break;
    }
    case Command::Exchange:
        m_exchangeMenu->popup(QCursor::pos());
        break;
    case Command::Delete:
        deleteSelectedRows();
        break;
    case Command::View:
        m_viewMenu->popup(QCursor::pos());
        break;
    case Command::Backup:
        backUp();
        break;
    case Command::Report: {
        ReportWindow window(m_db, m_prompts, m_runDirectory, this);
        window.exec();
        break;
    }
    }
}

void MainWindow::deleteSelectedRows()
{
    // The question names how many rows go; the user sees which while answering.
    m_table->showSelection();
    const QString shown = m_part0->text();
    Deletion::deleteSelected(m_session, selectedRows(), [this, shown](int done, int total) {
        const bool deleting = done < total;
        if (deleting) {
            // Short enough for the part beside the bar; the bar says how far.
            m_part0->setText(QStringLiteral("正在删除……"));
            m_deletionProgress->setValue(int(qint64(done) * 100 / total));
        } else {
            m_part0->setText(shown);
        }
        if (m_deletionProgress->isVisibleTo(this) != deleting) {
            m_deletionProgress->setVisible(deleting);
            applyLayout();
        }
    });
}

void MainWindow::showServerReachable(bool reachable)
{
    m_serverState->setText(reachable ? QStringLiteral("● 已重新连接服务器") : QStringLiteral("● 无法连接服务器"));
    m_serverState->setStyleSheet(reachable ? QStringLiteral("color: #1a7f37") : QStringLiteral("color: #c62828"));
    m_serverState->adjustSize();
    // At the end of what shows of the part: a narrow window cuts part 1 off at its edge.
    const int shown = std::min(m_part1->width(), statusBar()->width() - m_part1->x());
    m_serverState->move(shown - m_serverState->width() - 6, (m_part1->height() - m_serverState->height()) / 2);
    m_serverState->show();
    m_serverState->raise();
    // Back: said for a few seconds, then the part is as it was.
    if (reachable) {
        QTimer::singleShot(5000, m_serverState, [label = m_serverState] {
            if (label->text().startsWith(QStringLiteral("● 已重新")))
                label->hide();
        });
    }
}

void MainWindow::backUp()
{
    const QString path = Backup::choosePath(m_prompts, m_runDirectory);
    if (path.isEmpty())
        return;
    // A reload reading a long list gives way to the copy, as it does to a save, and reads on after it.
    // The copy runs on a worker while the window paints and the status bar says what it waits for;
    // clicks and keys wait, as for a save.
    const auto offWindow = [this](const std::function<bool()> &copy) {
        const QString shown = m_part0->text();
        const QString copying = QStringLiteral("正在备份数据库……");
        m_part0->setText(copying);
        const bool copied = runAndWait(m_backingUp, copy);
        if (m_part0->text() == copying)
            m_part0->setText(shown);
        return copied;
    };
    m_list->write([&] {
        Backup::copyTo(m_db, m_prompts, path, offWindow);
        return false;
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_exchange && m_exchange->isImporting()) {
        // Closing ends the import halfway: the user decides, and learns where it ended.
        if (!FaultWording::tell(m_prompts, FaultWording::Notice::StopImportAndClose)) {
            event->ignore();
            return;
        }
        const QString report = m_exchange->stopImports();
        if (!report.isEmpty())
            FaultWording::tell(m_prompts, FaultWording::Notice::ImportStoppedOnClose, { report });
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::modifyCurrentRow()
{
    m_table->showCurrentRow();
    const QModelIndex current = m_table->currentIndex();
    m_lastOpened = RecordEditor::openForCurrentRow(m_session, current.isValid() ? current.row() : -1, this);
}

QList<int> MainWindow::selectedRows() const
{
    return ListPlace::selectedRows(*m_table->selectionModel());
}

void MainWindow::checkViewEntry(ViewKind kind)
{
    for (auto entry = m_viewEntries.cbegin(); entry != m_viewEntries.cend(); ++entry)
        entry.value()->setChecked(entry.key() == kind);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void MainWindow::applyLayout()
{
    // The rule is stated for the outer size, border and caption bar included.
    const QSize outer = OuterSize::of(this);
    const MainLayout layout = MainLayout::forWindow(outer.width(), outer.height());
    m_table->resize(layout.listWidth, layout.listHeight);
    // The remark takes what the other columns leave.
    m_table->setColumnWidth(ListColumn::Remark, MainLayout::remarkWidthOf(m_table->width()));
    m_title->setVisible(layout.titleVisible);
    if (layout.titleVisible)
        m_title->move(layout.titleLeft, m_title->y());
    int progressWidth = 0;
    for (const QProgressBar *progress : { m_importProgress, m_deletionProgress })
        progressWidth += progress->isVisibleTo(this) ? importProgressWidth + 6 : 0;
    m_part0->setFixedWidth(std::max(0, layout.part0Width - progressWidth));
    m_part1->setFixedWidth(layout.part1Width);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && (watched == m_toolbar || watched->parent() == m_toolbar)) {
        // The toolbar's buttons show their captions and no tooltips, but for a command the login
        // may not run: its greyed button says why. A disabled button takes no mouse, so the
        // toolbar under it is asked.
        const auto *help = static_cast<QHelpEvent *>(event);
        const auto *widget = static_cast<QWidget *>(watched);
        const QPoint at = widget->mapTo(m_toolbar, help->pos());
        const QAction *command = nullptr;
        for (QAction *offered : m_toolbar->actions()) {
            const QWidget *button = m_toolbar->widgetForAction(offered);
            if (button && button->isVisible() && button->geometry().contains(at))
                command = offered;
        }
        if (command && !command->isEnabled() && command->toolTip() != QString(command->text()).remove(QLatin1Char('&')))
            QToolTip::showText(help->globalPos(), command->toolTip(), m_toolbar);
        return true;
    }
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click anywhere in the list opens the current row, as toolbar button 1 does.
        modifyCurrentRow();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
