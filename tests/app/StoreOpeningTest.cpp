#include "StoreOpening.h"

#include "CommandLine.h"
#include "FileStore.h"
#include "PgRecords.h"
#include "RecordListController.h"
#include "RefusingServer.h"
#include "RunDirectory.h"
#include "ScriptedPrompts.h"
#include "SettingsRunDirectory.h"
#include "TestFile.h"
#include "TestServer.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// What the program does as it starts: with a window or without one, and the store it opens, as the
// arguments and the data folder's server.ini ask.
class StoreOpeningTest : public QObject {
    Q_OBJECT

private slots:
    void windowOrNot_data();
    void windowOrNot();
    void windowsRefusalIsShown();
    void unreachableServerIsTold();
    void wrongPasswordIsAskedAgain();
    void opensTheFile();
    void opensTheServersLogLive();
};

namespace {

// A connection string to a port of the loopback where nobody listens.
QString nobodyListening()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return QString();
    const quint16 port = closed.serverPort();
    closed.close();
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=log").arg(port);
}

} // namespace

void StoreOpeningTest::windowOrNot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("window");
    // Without a window: the exit code and what is written to standard output and standard error.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QByteArray none;
    const QByteArray empty("[server]\n");
    QTest::newRow("the file") << QStringList {} << none << true << 0 << QString() << QString();
    QTest::newRow("a server") << QStringList { "--server", "dbname=log" } << none << true << 0 << QString()
                              << QString();
    QTest::newRow("help") << QStringList { "--help" } << none << false << 0 << "用法：recruitment" << QString();
    // Refusals of what would open the window are the window's, told in a message box.
    QTest::newRow("unknown argument") << QStringList { "--bogus" } << none << true << 0 << QString() << QString();
    QTest::newRow("server.ini without a connection") << QStringList {} << empty << true << 0 << QString() << QString();
    // Those of an upload's command line are told on standard error alone.
    QTest::newRow("unknown argument beside an upload") << QStringList { "--bogus", "--upload", "hrdate.qzpt" } << none
                                                       << false << 2 << QString() << "无法识别的参数：--bogus";
    QTest::newRow("upload without a server")
        << QStringList { "--upload", "hrdate.qzpt" } << none << false << 2 << QString() << "上传需要服务器";
    QTest::newRow("upload, server.ini without a connection")
        << QStringList { "--upload", "hrdate.qzpt" } << empty << false << 2 << QString() << "没有可用的服务器连接";
    QTest::newRow("upload to a server nobody runs")
        << QStringList { "--server", nobodyListening(), "--upload", "hrdate.qzpt" } << none << false << 1 << QString()
        << "拒绝了连接";
}

void StoreOpeningTest::windowOrNot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(bool, window);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    SettingsRunDirectory run(settings);
    const StoreOpening opening(QStringList { "recruitment" } + arguments, run.dir.path());
    QCOMPARE(opening.needsWindow(), window);
    if (window)
        return;
    QString written;
    QString complained;
    QTextStream outStream(&written);
    QTextStream errStream(&complained);
    QCOMPARE(opening.runWithoutWindow(outStream, errStream), exitCode);
    QCOMPARE(written.isEmpty(), out.isEmpty());
    QVERIFY2(written.contains(out), qPrintable(written));
    QCOMPARE(complained.isEmpty(), err.isEmpty());
    QVERIFY2(complained.contains(err), qPrintable(complained));
}

// A refusal of the window's start: on standard error and in a message box, and the program ends
// with 2, before any store is made.
void StoreOpeningTest::windowsRefusalIsShown()
{
    SettingsRunDirectory run("[server]\n");
    const StoreOpening opening({ "recruitment" }, run.dir.path());
    ScriptedPrompts prompts;
    QString complained;
    QTextStream err(&complained);
    const StoreOpening::Opened opened = opening.open(prompts, err);
    QVERIFY(!opened.store);
    QCOMPARE(opened.exitCode, 2);
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY2(prompts.shown[0].text.contains(QStringLiteral("没有可用的服务器连接")), qPrintable(prompts.shown[0].text));
    QCOMPARE(prompts.shown[0].title, QStringLiteral("提示"));
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Error);
    QCOMPARE(complained.trimmed(), prompts.shown[0].text);
}

// A server that cannot be reached is told, and the program ends: never the local file instead.
void StoreOpeningTest::unreachableServerIsTold()
{
    SettingsRunDirectory run;
    const StoreOpening opening({ "recruitment", "--server", nobodyListening() }, run.dir.path());
    QVERIFY(opening.needsWindow());
    ScriptedPrompts prompts;
    QString complained;
    QTextStream err(&complained);
    const StoreOpening::Opened opened = opening.open(prompts, err);
    QVERIFY(!opened.store);
    QCOMPARE(opened.exitCode, 1);
    QCOMPARE(prompts.shown.size(), 1);
    const QString text = prompts.shown[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("无法连接到服务器！\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("拒绝了连接")), qPrintable(text));
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Error);
    QVERIFY(!QFile::exists(RunDirectory::dataFolder(run.dir.path()) + QStringLiteral("/hrdate.qzpt")));
}

// A server that wants a password nothing gave: the dialog names the login and the server; a password
// the server turns down is asked for again, as often as it is, and Cancel ends the program
// without a further word.
void StoreOpeningTest::wrongPasswordIsAskedAgain()
{
    const QByteArray before = qgetenv("PGPASSWORD");
    qunsetenv("PGPASSWORD");
    RefusingServer server("28P01", "password authentication failed for user \"alice\"", true);
    SettingsRunDirectory run;
    const StoreOpening opening({ "recruitment", "--server", server.conninfo(QStringLiteral("alice")) }, run.dir.path());
    ScriptedPrompts prompts;
    prompts.passwords << QStringLiteral("第一次") << QStringLiteral("second");
    QString complained;
    QTextStream err(&complained);
    const StoreOpening::Opened opened = opening.open(prompts, err);
    qputenv("PGPASSWORD", before);
    if (before.isNull())
        qunsetenv("PGPASSWORD");

    QVERIFY(!opened.store);
    QCOMPARE(opened.exitCode, 1);
    QCOMPARE(server.passwords(), QStringList({ QStringLiteral("第一次"), QStringLiteral("second") }));
    QCOMPARE(prompts.shown.size(), 3); // asked, asked again twice, cancelled: no message after it
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.port());
    for (int i = 0; i < prompts.shown.size(); ++i) {
        const QString &text = prompts.shown[i].text;
        QCOMPARE(prompts.shown[i].title, QStringLiteral("连接服务器"));
        QVERIFY2(text.contains(QStringLiteral("登录名：alice")) && text.contains(where), qPrintable(text));
        QVERIFY2(text.startsWith(i == 0 ? QStringLiteral("服务器要求输入密码") : QStringLiteral("密码不对")),
            qPrintable(text));
    }
    QVERIFY(complained.isEmpty());
}

void StoreOpeningTest::opensTheFile()
{
    SettingsRunDirectory run;
    const StoreOpening opening({ "recruitment" }, run.dir.path());
    ScriptedPrompts prompts;
    QString complained;
    QTextStream err(&complained);
    const StoreOpening::Opened opened = opening.open(prompts, err);
    QVERIFY(FileStore::isFileStore(*opened.store));
    QCOMPARE(opened.title, QString());
    QVERIFY(!opened.keepListCurrent);
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(complained.isEmpty());
}

// The team's log named by server.ini: the window's title says where it is, and the list shows what
// a colleague adds without F5.
void StoreOpeningTest::opensTheServersLogLive()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    TestServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    SettingsRunDirectory run("[server]\nconnection=" + server.conninfo().toUtf8() + "\n");
    const StoreOpening opening({ "recruitment" }, run.dir.path());
    QVERIFY(opening.needsWindow());
    ScriptedPrompts prompts;
    QString complained;
    QTextStream err(&complained);
    const StoreOpening::Opened opened = opening.open(prompts, err);
    auto *records = dynamic_cast<PgRecords *>(opened.store.get());
    QVERIFY(records);
    QCOMPARE(opened.title, QStringLiteral("远帆招聘系统 — ") + records->where());
    QVERIFY(prompts.shown.isEmpty());

    RecordListController list(*opened.store, prompts);
    QVERIFY(opened.keepListCurrent);
    const std::unique_ptr<QObject> live = opened.keepListCurrent(list);
    QVERIFY(live);
    list.showView(ViewKind::All);
    QTRY_VERIFY(!list.isLoading());
    QCOMPARE(list.model()->rows().size(), 0);

    PgRecords colleague(server.conninfo());
    QVERIFY(colleague.openInRunDirectory(QString()));
    Record record;
    record.date = QStringLiteral("2026-12-14");
    record.applicant = QStringLiteral("同事加的");
    QVERIFY(colleague.insert(record).ok());
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->rows().size(), 1, 5000);
}

QTEST_MAIN(StoreOpeningTest)
#include "StoreOpeningTest.moc"
