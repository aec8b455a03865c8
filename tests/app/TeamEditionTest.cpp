#include "Backup.h"
#include "CsvFormat.h"
#include "ExchangeCommands.h"
#include "FaultWording.h"
#include "HistoryWindow.h"
#include "InEditor.h"
#include "LiveList.h"
#include "MainWindow.h"
#include "PgRecords.h"
#include "RecordListController.h"
#include "ScriptedPrompts.h"
#include "ServerReach.h"
#include "TestServer.h"
#include "TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif

#include <functional>
#include <memory>

namespace {

// The tests stop a process of their server as a stalled server is stopped: that takes root, and the
// server running on this machine beside a program of it (a Windows build's tests under Wine cannot
// signal it).
bool mayStopServerProcesses()
{
#ifdef Q_OS_WIN
    return false;
#else
    return geteuid() == 0;
#endif
}

// Stops (SIGSTOP) or lets go on (SIGCONT) one process of the server; true when it was done.
bool holdServerProcess(int pid, bool hold)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
    Q_UNUSED(hold);
    return false;
#else
    return ::kill(pid, hold ? SIGSTOP : SIGCONT) == 0;
#endif
}

// A recruiter's program on the team's log: the main window over the server as one login.
struct Recruiter {
    explicit Recruiter(const QString &conninfo)
        : store(conninfo)
    {
    }
    QTemporaryDir dir;
    PgRecords store;
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;

    bool start()
    {
        window = std::make_unique<MainWindow>(dir.path(), store, prompts);
        return window->start() && settle();
    }
    bool settle()
    {
        return QTest::qWaitFor([this] { return !window->list().isLoading(); }, 10000);
    }
    QTableView *table() { return window->findChild<QTableView *>(QStringLiteral("超级列表框1")); }
    const RecordRows &rows() { return window->list().model()->rows(); }
    int rowOf(qint64 id)
    {
        for (int row = 0; row < rows().size(); ++row)
            if (rows().id(row) == id)
                return row;
        return -1;
    }
    void inEditor(MainWindow::Command command, const std::function<void(QWidget *)> &act)
    {
        ::inEditor(*window, command, act);
    }
};

Record record(const QString &applicant, const QString &telephone)
{
    Record r;
    r.date = QStringLiteral("2026-12-14");
    r.entity = QStringLiteral("远帆科技");
    r.applicant = applicant;
    r.telephone = telephone;
    r.arrived = Record::no();
    r.followedUp = Record::no();
    return r;
}

} // namespace

// Two recruiters on one log: what each sees of the other's work, a save over a colleague's, a
// server that goes away, and what a login may do.
class TeamEditionTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!TestServer::isConfigured())
            QSKIP("no test server: run through ctest, which starts one");
        m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
        PgRecords owner(m_server->conninfo());
        QVERIFY(owner.openInRunDirectory(QString()));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(
                owner.insert(record(QStringLiteral("应聘者%1").arg(i), QStringLiteral("1380000000%1").arg(i))).ok());
    }

    void cleanup() { m_server.reset(); }

    // A colleague's new record shows within a second or two without F5; the list keeps the
    // record selected and current that the user had.
    void colleaguesRecordShowsLive()
    {
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        LiveList live(mine.store, mine.window->list());
        QVERIFY(live.start());
        const int row = mine.rowOf(2);
        QVERIFY(row >= 0);
        mine.table()->selectRow(row);

        PgRecords colleague(m_server->conninfo());
        QVERIFY(colleague.openInRunDirectory(QString()));
        QVERIFY(colleague.insert(record(QStringLiteral("同事加的"), QStringLiteral("13900000000"))).ok());
        QTRY_COMPARE_WITH_TIMEOUT(mine.rows().size(), 4, 5000);
        QCOMPARE(mine.window->list().model()->cellText(0, 6), QStringLiteral("同事加的"));
        const QModelIndexList selected = mine.table()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(mine.rows().id(selected.first().row()), 2);
        QCOMPARE(mine.rows().id(mine.table()->currentIndex().row()), 2);
        QVERIFY(mine.prompts.shown.isEmpty());

        // A colleague's deletion too; the summary follows.
        QVERIFY(colleague.remove(1).ok());
        QTRY_COMPARE_WITH_TIMEOUT(mine.rows().size(), 3, 5000);
        QTRY_VERIFY(mine.window->findChild<QLabel *>(QStringLiteral("part1"))
                        ->text()
                        .startsWith(QStringLiteral("当前共：3人")));

        // The listening connection is lost (a restarted server, a network that dropped it): the
        // list listens again on its own, and reads what a colleague did meanwhile.
        QVERIFY(m_server->admin()
                    .execute("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database()"
                             " and query ilike 'listen%'")
                    .ok());
        QVERIFY(colleague.insert(record(QStringLiteral("断线时加的"), QStringLiteral("13900000001"))).ok());
        QTRY_COMPARE_WITH_TIMEOUT(mine.rows().size(), 4, 15000);
        QVERIFY(mine.prompts.shown.isEmpty());
    }

    // Both open record 2; the colleague saves first. The second save is refused, the editor stays
    // open with what was typed; read again, it saves.
    void saveOverAColleaguesIsRefused()
    {
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        mine.table()->selectRow(mine.rowOf(2));
        PgRecords colleague(m_server->conninfo());
        QVERIFY(colleague.openInRunDirectory(QString()));

        bool stayedOpen = false;
        QString kept;
        mine.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
            Record theirs = record(QStringLiteral("应聘者2"), QStringLiteral("13800000002"));
            theirs.id = 2;
            theirs.version = 1;
            theirs.remark = QStringLiteral("同事先改的");
            QVERIFY(colleague.update(theirs).ok());
            editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->setPlainText(QStringLiteral("我改的"));
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
            stayedOpen = editor->isVisible();
            kept = editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->toPlainText();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(kept, QStringLiteral("我改的"));
        QCOMPARE(mine.prompts.texts().last(), QStringLiteral("该记录已被他人修改，请关闭后重新打开再修改！"));
        QCOMPARE(mine.prompts.shown.last().title, QStringLiteral("墨川提醒您："));
        QCOMPARE(m_server->admin().execute("select bs from main_qzpt_com where id = 2").text(0, 0),
            QStringLiteral("同事先改的"));

        // The list read again (F5), the same save goes through.
        mine.window->list().reload({ true, QString() });
        mine.table()->selectRow(mine.rowOf(2));
        mine.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
            editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->setPlainText(QStringLiteral("我改的"));
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
        });
        QCOMPARE(mine.prompts.texts().last(), QStringLiteral("保存成功！"));

        // Deleted meanwhile by the colleague.
        mine.table()->selectRow(mine.rowOf(3));
        mine.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
            QVERIFY(colleague.remove(3).ok());
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
            stayedOpen = editor->isVisible();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(mine.prompts.texts().last(), QStringLiteral("该记录已被他人删除！"));
    }

    // A save that waits for a record a colleague holds (an open transaction in psql) leaves the
    // window painting and its timers running; after the lock's time limit it is told as busy, and
    // the editor keeps the input.
    void windowLivesWhileASaveWaits()
    {
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        PgConnection colleague;
        QVERIFY(colleague.open(m_server->conninfo()));
        QVERIFY(colleague.execute("begin").ok());
        QVERIFY(colleague.execute("update main_qzpt_com set bs = '我先' where id = 2").ok());
        int ticks = 0;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
        bool stayedOpen = false;
        int ticksDuringSave = 0;
        mine.table()->selectRow(mine.rowOf(2));
        mine.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
            editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->setPlainText(QStringLiteral("我改的"));
            clock.start(50);
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
            ticksDuringSave = ticks;
            clock.stop();
            stayedOpen = editor->isVisible();
        });
        QVERIFY(colleague.execute("rollback").ok());
        QVERIFY(stayedOpen);
        QCOMPARE(mine.prompts.texts().last(), QStringLiteral("数据库正忙，请稍后再试！"));
        // The lock's limit is seconds: a window that waited on its own thread would have seen none.
        QVERIFY2(ticksDuringSave >= 10, qPrintable(QString::number(ticksDuringSave)));
    }

    // A backup of the shared log is told with what it holds beside the file and what stays behind.
    void backupSaysWhatItHolds()
    {
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        const QString path = QDir(mine.dir.path()).filePath(QStringLiteral("b.qzpt"));
        Backup::copyTo(mine.store, mine.prompts, path);
        const QString said = mine.prompts.texts().last();
        QVERIFY2(said.startsWith(QStringLiteral("数据库备份成功！！！")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("名单已保存在备份文件旁边")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("修改记录")), qPrintable(said));
        QVERIFY(QFile::exists(QDir(mine.dir.path()).filePath(QStringLiteral("主体.txt"))));
    }

    // 修改记录 of a record a colleague deleted meanwhile: a recruiter, who may not read a deleted
    // record's history, is told that it was deleted; an administrator reads it, marked as deleted.
    void historyOfADeletedRecord()
    {
        const QString login = m_server->createLogin(QStringLiteral("recruiter"));
        PgConnection &admin = m_server->admin();
        QVERIFY(admin.execute("grant select, insert, update on main_qzpt_com to " + admin.identifier(login)).ok());
        QVERIFY(admin.execute("grant select on lookup_list, record_history to " + admin.identifier(login)).ok());
        PgRecords colleague(m_server->conninfo());
        QVERIFY(colleague.openInRunDirectory(QString()));
        const struct {
            QString conninfo;
            qint64 id;
            bool readsIt;
        } cases[] = { { m_server->conninfo(login), 2, false }, { m_server->conninfo(), 3, true } };
        for (const auto &c : cases) {
            Recruiter mine(c.conninfo);
            QVERIFY(mine.start());
            mine.table()->selectRow(mine.rowOf(c.id));
            QString shown;
            mine.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
                QVERIFY(colleague.remove(c.id).ok());
                const QPointer<QTimer> look = whenModal([&shown](QWidget *modal) {
                    auto *history = qobject_cast<HistoryWindow *>(modal);
                    if (!history)
                        return false;
                    for (const QLabel *label : history->findChildren<QLabel *>())
                        shown += label->text() + QLatin1Char('\n');
                    history->close();
                    return true;
                });
                editor->findChild<QPushButton *>(QStringLiteral("按钮2"))->click();
                stopLooking(look);
            });
            if (c.readsIt) {
                QVERIFY2(shown.contains(QStringLiteral("（该记录已被他人删除）")), qPrintable(shown));
            } else {
                QVERIFY2(shown.isEmpty(), qPrintable(shown));
                QCOMPARE(mine.prompts.texts().last(), QStringLiteral("该记录已被他人删除！"));
            }
        }
    }

    // The server cannot be reached: a save says so, never anything else, and keeps the input;
    // once the server takes connections again the same save goes through.
    void lostConnectionIsSaid()
    {
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        const QByteArray database = m_server->admin().execute("select current_database()").bytes(0, 0);
        const auto allowConnections = [this, &database](bool allow) {
            PgConnection postgres;
            QVERIFY(postgres.open(m_server->conninfo() + QStringLiteral(" dbname=postgres")));
            QVERIFY(postgres
                        .execute("alter database " + postgres.identifier(QString::fromUtf8(database))
                            + (allow ? " allow_connections true" : " allow_connections false"))
                        .ok());
            if (!allow) {
                QVERIFY(postgres
                            .execute("select pg_terminate_backend(pid) from pg_stat_activity where datname = $1",
                                { QString::fromUtf8(database) })
                            .ok());
            }
        };
        allowConnections(false);
        // A reading that loses the server is said, and the rows read before stay with their summary.
        const QString summary = mine.window->findChild<QLabel *>(QStringLiteral("part1"))->text();
        QVERIFY(summary.startsWith(QStringLiteral("当前共：3人")));
        mine.window->list().reload();
        QTRY_COMPARE(mine.prompts.texts(), QStringList { QStringLiteral("与服务器的连接已断开！") });
        QCOMPARE(mine.rows().size(), 3);
        QCOMPARE(mine.window->findChild<QLabel *>(QStringLiteral("part1"))->text(), summary);
        // A backup that cannot reach the server says so, not that the disk failed.
        Backup::copyTo(mine.store, mine.prompts, QDir(mine.dir.path()).filePath(QStringLiteral("b.qzpt")));
        QCOMPARE(mine.prompts.texts().last(), QStringLiteral("与服务器的连接已断开！"));
        QVERIFY(!QFile::exists(QDir(mine.dir.path()).filePath(QStringLiteral("b.qzpt"))));
        // An import that cannot reach the server says so once, and no reading after it says so again.
        const QString lines = QDir(mine.dir.path()).filePath(QStringLiteral("in.csv"));
        {
            QFile f(lines);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(CsvFormat::headerLine()
                + TextCodec::toGbk(QStringLiteral("3月份,2015-03-09,周一,远帆,小李,断线导入,1,刘经理,是,备注,否\r\n")));
        }
        const int told = mine.prompts.shown.size();
        mine.prompts.files.enqueue(lines);
        mine.window->exchange().importFile();
        QTRY_VERIFY(!mine.window->exchange().isImporting() && !mine.window->list().isLoading());
        QApplication::processEvents();
        QVERIFY2(mine.prompts.shown.size() == told + 1, qPrintable(mine.prompts.texts().join(QStringLiteral(" | "))));
        QVERIFY2(mine.prompts.texts().last().startsWith(QStringLiteral("与服务器的连接已断开！")),
            qPrintable(mine.prompts.texts().last()));
        bool stayedOpen = false;
        mine.inEditor(MainWindow::Command::AddRecord, [&](QWidget *editor) {
            editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("断线时"));
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
            stayedOpen = editor->isVisible();
            QCOMPARE(mine.prompts.texts().last(), QStringLiteral("与服务器的连接已断开！"));
            QCOMPARE(mine.prompts.shown.last().title, QStringLiteral("提示"));
            QCOMPARE(mine.prompts.shown.last().icon, Prompts::Icon::Error);

            allowConnections(true);
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
        });
        QVERIFY(stayedOpen);
        QCOMPARE(mine.prompts.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(mine.rows().size(), 4);
        // The admin's connection was ended too: the fixture gets a new one.
        m_server->admin().reconnect();
    }

    // A server that stops answering (here the session that asks it, stopped as a stalled server
    // is) is said in the status bar within seconds, over part 1's end, and so is its coming back;
    // the designed parts keep their places.
    void unreachableServerIsShown()
    {
        if (!mayStopServerProcesses())
            QSKIP("stopping the server's process takes root, and a program of the server's own machine");
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        mine.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(mine.window.get()));
        QLabel *part1 = mine.window->findChild<QLabel *>(QStringLiteral("part1"));
        const QRect part1Place = part1->geometry();
        ServerReach reach(m_server->conninfo() + QStringLiteral(" application_name=reach_probe"));
        reach.setInterval(100);
        reach.setAnswerLimit(500);
        QObject::connect(&reach, &ServerReach::reachableChanged, mine.window.get(), &MainWindow::showServerReachable);
        QList<QString> said;
        QObject::connect(&reach, &ServerReach::reachableChanged, mine.window.get(),
            [&] { said << mine.window->findChild<QLabel *>(QStringLiteral("serverState"))->text(); });
        PgConnection &admin = m_server->admin();
        int pid = 0;
        QTRY_VERIFY((pid = int(admin.execute("select pid from pg_stat_activity where application_name = 'reach_probe'")
                                   .integer(0, 0)))
            > 0);
        QVERIFY(said.isEmpty());
        QVERIFY(holdServerProcess(pid, true));
        QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 5000);
        holdServerProcess(pid, false);
        QCOMPARE(said.first(), QStringLiteral("● 无法连接服务器"));
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), 2, 5000);
        QCOMPARE(said.last(), QStringLiteral("● 已重新连接服务器"));
        QVERIFY(mine.window->findChild<QLabel *>(QStringLiteral("serverState"))->isVisible());
        QCOMPARE(part1->geometry(), part1Place);
    }

    // A reading whose server process stalls: the rows stay on screen, the status bar says after a
    // moment that the records are being read, and Esc gives the reading up with the list as it was.
    void stalledReadingKeepsTheRows()
    {
        if (!mayStopServerProcesses())
            QSKIP("stopping the server's process takes root, and a program of the server's own machine");
        Recruiter mine(m_server->conninfo());
        QVERIFY(mine.start());
        mine.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(mine.window.get()));
        QCOMPARE(mine.rows().size(), 3);
        const QString summary = mine.window->findChild<QLabel *>(QStringLiteral("part1"))->text();
        const std::vector<int> pids = mine.store.sessionPids();
        const auto resume = qScopeGuard([&pids] {
            for (const int pid : pids)
                holdServerProcess(pid, false);
        });
        for (const int pid : pids)
            QVERIFY(holdServerProcess(pid, true));
        mine.window->list().reload();
        QLabel *reading = mine.window->findChild<QLabel *>(QStringLiteral("readingState"));
        QTRY_VERIFY_WITH_TIMEOUT(reading->isVisible(), 5000);
        QCOMPARE(mine.rows().size(), 3);
        QCOMPARE(mine.window->findChild<QLabel *>(QStringLiteral("part1"))->text(), summary);
        QTest::keyClick(mine.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!mine.window->list().isLoading());
        QVERIFY(!reading->isVisible());
        QCOMPARE(mine.rows().size(), 3);
        QVERIFY(mine.prompts.shown.isEmpty());
    }

    // A login granted only to read sees and exports, but is offered no command that changes the
    // log; the tooltips say why, and the server refuses them anyway.
    void viewerIsOfferedWhatItMayDo()
    {
        const QString login = m_server->createLogin(QStringLiteral("viewer"));
        PgConnection &admin = m_server->admin();
        for (const char *table : { "main_qzpt_com", "lookup_list", "record_history" })
            QVERIFY(admin.execute("grant select on " + QByteArray(table) + " to " + admin.identifier(login)).ok());
        Recruiter viewer(m_server->conninfo(login));
        QVERIFY(viewer.start());
        QCOMPARE(viewer.rows().size(), 3);
        const struct {
            MainWindow::Command command;
            bool enabled;
            const char *tooltip;
        } commands[] = {
            { MainWindow::Command::AddRecord, false, "需要招聘专员权限" },
            { MainWindow::Command::Delete, false, "需要管理员权限" },
            { MainWindow::Command::Backup, false, "需要管理员权限" },
            { MainWindow::Command::RatioChart, true, "" },
            { MainWindow::Command::View, true, "" },
        };
        // Shown, as a recruiter sees it: the toolbar lays its buttons out.
        viewer.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.window.get()));
        for (const auto &c : commands) {
            QAction *action = viewer.window->action(c.command);
            QVERIFY(action);
            QCOMPARE(action->isEnabled(), c.enabled);
            if (!c.enabled) {
                QCOMPARE(action->toolTip(), QString::fromUtf8(c.tooltip));
                // The greyed button says why where the pointer rests on it. A disabled button
                // takes no mouse: Qt asks the toolbar under it.
                QToolBar *toolbar = viewer.window->findChild<QToolBar *>();
                QWidget *button = toolbar->widgetForAction(action);
                QVERIFY(button);
                const QPoint at = button->geometry().center();
                QHelpEvent help(QEvent::ToolTip, at, toolbar->mapToGlobal(at));
                QApplication::sendEvent(toolbar, &help);
                QTRY_COMPARE(QToolTip::text(), QString::fromUtf8(c.tooltip));
                QToolTip::hideText();
            }
        }
        // Their keys do nothing either: no editor, no question.
        const int asked = viewer.prompts.shown.size();
        viewer.table()->selectRow(0);
        QTest::keyClick(viewer.window.get(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(viewer.table(), Qt::Key_Delete);
        QApplication::processEvents();
        QCOMPARE(viewer.prompts.shown.size(), asked);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(viewer.rows().size(), 3);
        // The editor shows the record with its stamp, but offers no save.
        viewer.table()->selectRow(0);
        QString stampLine;
        bool saveEnabled = true;
        // Nor may its fields be changed, and its keys send nothing: typing leaves the applicant as
        // it was, Ctrl+S and Enter save nothing and ask nothing.
        QString applicant;
        QString typed;
        bool fieldsFixed = false;
        const int before = viewer.prompts.shown.size();
        viewer.inEditor(MainWindow::Command::ModifyRecord, [&](QWidget *editor) {
            saveEnabled = editor->findChild<QPushButton *>(QStringLiteral("按钮1"))->isEnabled();
            if (auto *line = editor->findChild<QLabel *>(QStringLiteral("透明标签9")))
                stampLine = line->text();
            auto *name = editor->findChild<QLineEdit *>(QStringLiteral("编辑框1"));
            applicant = name->text();
            QTest::keyClicks(name, QStringLiteral("x"));
            typed = name->text();
            fieldsFixed = editor->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->isReadOnly()
                && editor->findChild<QPlainTextEdit *>(QStringLiteral("编辑框3"))->isReadOnly()
                && editor->findChild<QDateEdit *>(QStringLiteral("日期框1"))->isReadOnly()
                && !editor->findChild<QCheckBox *>(QStringLiteral("选择框1"))->isEnabled();
            for (QComboBox *names : editor->findChildren<QComboBox *>())
                fieldsFixed = fieldsFixed && !names->isEnabled();
            QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(!saveEnabled);
        QCOMPARE(typed, applicant);
        QVERIFY(fieldsFixed);
        QCOMPARE(viewer.prompts.shown.size(), before);
        QCOMPARE(m_server->admin().execute("select count(*) from main_qzpt_com where yps like '%x%'").integer(0, 0), 0);
        QVERIFY2(stampLine.contains(QStringLiteral(" 添加于 ")), qPrintable(stampLine));
        // The server refuses what the window does not offer.
        const StoreResult<> refused = viewer.store.insert(record(QStringLiteral("只读者"), QStringLiteral("1")));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.fault(), StoreFault::Denied);
        QCOMPARE(FaultWording::told(FaultWording::Command::Save, refused.fault()).text,
            QStringLiteral("没有权限执行此操作！"));
    }

private:
    std::unique_ptr<TestServer> m_server;
};

QTEST_MAIN(TeamEditionTest)
#include "TeamEditionTest.moc"
