#include "CommandLine.h"

#include "Database.h"
#include "PgConnection.h"
#include "TestServer.h"

#include <QtTest>

// The program's arguments and the data folder's server.ini, read as the program starts.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsArguments_data();
    void readsArguments();
    void readsSettingsFile_data();
    void readsSettingsFile();
    void titleOfConnectionString_data();
    void titleOfConnectionString();
    void titleOfOpenConnection();
};

Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// A run directory whose data folder holds server.ini with the given bytes; none when null.
struct RunDirectory {
    explicit RunDirectory(const QByteArray &settings)
    {
        if (settings.isNull())
            return;
        QDir().mkpath(Database::dataFolder(dir.path()));
        QFile file(CommandLine::settingsFile(dir.path()));
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
    }
    QTemporaryDir dir;
};

} // namespace

void CommandLineTest::readsArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("uploadFile");
    QTest::addColumn<QString>("said"); // part of the message

    using A = CommandLine::Action;
    const QByteArray none;
    const QByteArray settings("[server]\nconnection=host=db.example.org dbname=office\n");
    const QString office = QStringLiteral("host=db.example.org dbname=office");
    const QString named = QStringLiteral("host=db2 dbname=log user=hr");
    QTest::newRow("nothing") << QStringList {} << none << A::Run << QString() << QString() << QString();
    QTest::newRow("server") << QStringList { "--server", named } << none << A::Run << named << QString() << QString();
    QTest::newRow("server with =") << QStringList { "--server=" + named } << none << A::Run << named << QString()
                                   << QString();
    QTest::newRow("URI") << QStringList { "--server", "postgresql://hr@db2:5433/log?sslmode=require" } << none << A::Run
                         << "postgresql://hr@db2:5433/log?sslmode=require" << QString() << QString();
    QTest::newRow("service") << QStringList { "--server", "service=recruitment" } << none << A::Run
                             << "service=recruitment" << QString() << QString();
    QTest::newRow("database name alone") << QStringList { "--server", "recruitment" } << none << A::Run << "recruitment"
                                         << QString() << QString();
    QTest::newRow("from server.ini") << QStringList {} << settings << A::Run << office << QString() << QString();
    QTest::newRow("command line wins") << QStringList { "--server", named } << settings << A::Run << named << QString()
                                       << QString();
    QTest::newRow("upload") << QStringList { "--server", named, "--upload", "old.qzpt" } << none << A::Upload << named
                            << "old.qzpt" << QString();
    QTest::newRow("upload, server from server.ini")
        << QStringList { "--upload=old.qzpt" } << settings << A::Upload << office << "old.qzpt" << QString();
    QTest::newRow("help") << QStringList { "--server", named, "--help" } << none << A::Help << QString() << QString()
                          << "--upload";

    const QString password = QStringLiteral("密码");
    QTest::newRow("password in a string") << QStringList { "--server", "host=db2 password=secret dbname=log" } << none
                                          << A::Refuse << QString() << QString() << ".pgpass";
    QTest::newRow("password in a URI") << QStringList { "--server", "postgresql://hr:secret@db2/log" } << none
                                       << A::Refuse << QString() << QString() << "PGPASSWORD";
    QTest::newRow("password in a URI's parameters")
        << QStringList { "--server", "postgresql://hr@db2/log?password=secret" } << none << A::Refuse << QString()
        << QString() << password;
    QTest::newRow("password in server.ini")
        << QStringList {} << QByteArray("[server]\nconnection=host=db2 password='a b'\n") << A::Refuse << QString()
        << QString() << "server.ini";
    QTest::newRow("unreadable string") << QStringList { "--server", "host=db2 dbname='log" } << none << A::Refuse
                                       << QString() << QString() << "无法识别";
    QTest::newRow("unknown keyword") << QStringList { "--server", "host=db2 colour=red" } << none << A::Refuse
                                     << QString() << QString() << "colour";
    QTest::newRow("upload without server")
        << QStringList { "--upload", "old.qzpt" } << none << A::Refuse << QString() << QString() << "--server";
    QTest::newRow("server without value")
        << QStringList { "--server" } << none << A::Refuse << QString() << QString() << "连接字符串";
    QTest::newRow("empty server") << QStringList { "--server=" } << settings << A::Refuse << QString() << QString()
                                  << "--server";
    // A server.ini that names no connection is said, never passed over for the local file.
    QTest::newRow("server.ini, other group") << QStringList {} << QByteArray("[client]\nconnection=host=db\n")
                                             << A::Refuse << QString() << QString() << "connection=";
    QTest::newRow("server.ini, empty") << QStringList {} << QByteArray("") << A::Refuse << QString() << QString()
                                       << "server.ini";
    QTest::newRow("server.ini, empty connection")
        << QStringList {} << QByteArray("[server]\nconnection=\n") << A::Refuse << QString() << QString() << "server.ini";
    QTest::newRow("server.ini passed over by --server")
        << QStringList { "--server", named } << QByteArray("") << A::Run << named << QString() << QString();
    QTest::newRow("unknown argument") << QStringList { "--verbose" } << none << A::Refuse << QString() << QString()
                                      << "--verbose";
}

void CommandLineTest::readsArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, conninfo);
    QFETCH(QString, uploadFile);
    QFETCH(QString, said);

    RunDirectory run(settings);
    const CommandLine line = CommandLine::parse(QStringList { "recruitment" } + arguments, run.dir.path());
    QCOMPARE(line.action, action);
    QVERIFY2(line.message.contains(said), qPrintable(line.message));
    if (action == CommandLine::Action::Refuse || action == CommandLine::Action::Help)
        return;
    QCOMPARE(line.conninfo, conninfo);
    QCOMPARE(line.uploadFile, uploadFile);
}

void CommandLineTest::readsSettingsFile_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("conninfo");

    QTest::newRow("spaces and =") << QByteArray("[server]\r\nconnection = host=db.example.org port=5433 dbname=log\r\n")
                                  << "host=db.example.org port=5433 dbname=log";
    QTest::newRow("quoted value with a comma")
        << QByteArray("[server]\nconnection=\"host=db options='-c search_path=hr, public'\"\n")
        << "host=db options='-c search_path=hr, public'";
    QTest::newRow("host list") << QByteArray("[server]\nconnection=host=db1,db2 port=5432,5433 dbname=log\n")
                               << "host=db1,db2 port=5432,5433 dbname=log";
    QTest::newRow("URI") << QByteArray(
        "[server]\nconnection=postgresql://hr@db/log?connect_timeout=5&sslmode=require\n")
                         << "postgresql://hr@db/log?connect_timeout=5&sslmode=require";
    QTest::newRow("backslashes written twice")
        << QByteArray("[server]\nconnection=host=db sslrootcert=C:\\\\certs\\\\root.crt\n")
        << "host=db sslrootcert=C:\\certs\\root.crt";
    QTest::newRow("Chinese database name")
        << QString("[server]\nconnection=host=db dbname=招聘\n").toUtf8() << "host=db dbname=招聘";
    QTest::newRow("capitals") << QByteArray("[Server]\r\nConnection=host=db dbname=log\r\n") << "host=db dbname=log";
}

void CommandLineTest::readsSettingsFile()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, conninfo);
    RunDirectory run(settings);
    const CommandLine line = CommandLine::parse({ "recruitment" }, run.dir.path());
    QCOMPARE(line.message, QString());
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.conninfo, conninfo);
}

void CommandLineTest::titleOfConnectionString_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("title");
    QTest::newRow("string") << "host=db.example.org dbname=recruitment user=hr"
                            << QStringLiteral("远帆招聘系统 — recruitment@db.example.org");
    QTest::newRow("URI") << "postgresql://hr@db.example.org:5433/log"
                         << QStringLiteral("远帆招聘系统 — log@db.example.org");
    QTest::newRow("database named after the login") << "host=db user=hr" << QStringLiteral("远帆招聘系统 — hr@db");
    QTest::newRow("unix socket") << "host=/var/run/postgresql dbname=log"
                                 << QStringLiteral("远帆招聘系统 — log@localhost");
    QTest::newRow("address only") << "hostaddr=10.0.0.5 dbname=log" << QStringLiteral("远帆招聘系统 — log@10.0.0.5");
    QTest::newRow("database name alone") << "招聘" << QStringLiteral("远帆招聘系统 — 招聘@localhost");
}

void CommandLineTest::titleOfConnectionString()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, title);
    QCOMPARE(CommandLine::windowTitle(conninfo), title);
}

void CommandLineTest::titleOfOpenConnection()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    TestServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    PgConnection &db = server.admin();
    // The tests' server listens on a unix socket (this machine: localhost), or on 127.0.0.1 for the
    // Windows build's tests.
    const QString host = db.hostName().startsWith(QLatin1Char('/')) ? QStringLiteral("localhost") : db.hostName();
    QCOMPARE(CommandLine::windowTitle(db),
        QStringLiteral("远帆招聘系统 — %1@%2").arg(db.execute("select current_database()").text(0, 0), host));
    QCOMPARE(CommandLine::windowTitle(PgConnection()), QStringLiteral("远帆招聘系统 — @localhost"));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
