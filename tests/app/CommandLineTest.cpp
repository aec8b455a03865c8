#include "CommandLine.h"

#include "Database.h"
#include "PgConnection.h"
#include "SettingsRunDirectory.h"
#include "TestServer.h"

#include <QTcpServer>
#include <QtTest>

// The program's arguments and the data folder's server.ini, read as the program starts.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsArguments_data();
    void readsArguments();
    void readsSettingsFile_data();
    void readsSettingsFile();
    void connectionFailureIsExplained_data();
    void connectionFailureIsExplained();
    void realFailuresAreExplained();
};

Q_DECLARE_METATYPE(CommandLine::Action)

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
    QTest::newRow("server.ini, empty connection") << QStringList {} << QByteArray("[server]\nconnection=\n")
                                                  << A::Refuse << QString() << QString() << "server.ini";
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

    SettingsRunDirectory run(settings);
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
    SettingsRunDirectory run(settings);
    const CommandLine line = CommandLine::parse({ "recruitment" }, run.dir.path());
    QCOMPARE(line.message, QString());
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.conninfo, conninfo);
}

// What libpq says when the server cannot be reached, and what the recruiter reads: what went wrong
// and what to do, in Chinese, libpq's own words after it.
void CommandLineTest::connectionFailureIsExplained_data()
{
    QTest::addColumn<QString>("libpq");
    QTest::addColumn<QString>("told");
    QTest::newRow("wrong password") << "connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  password "
                                       "authentication failed for user \"alice\""
                                    << "登录名或密码不对";
    QTest::newRow("no password") << "fe_sendauth: no password supplied"
                                 << "要求输入密码";
    QTest::newRow("unknown login") << "connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  role "
                                      "\"bob\" does not exist"
                                   << "没有这个登录名";
    QTest::newRow("unknown database") << "FATAL:  database \"log\" does not exist"
                                      << "没有这个数据库";
    QTest::newRow("refused") << "connection to server at \"127.0.0.1\", port 5433 failed: Connection refused\n\tIs the "
                                "server running on that host and accepting TCP/IP connections?"
                             << "拒绝了连接";
    QTest::newRow("dead host") << "connection to server at \"10.0.0.9\", port 5432 failed: timeout expired"
                               << "没有回应";
    QTest::newRow("unknown host") << "could not translate host name \"db\" to address: Name or service not known"
                                  << "找不到这个服务器";
    QTest::newRow("not allowed from here") << "FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"alice\""
                                           << "pg_hba.conf";
    QTest::newRow("something else") << "FATAL:  out of memory"
                                    << "无法连接到服务器";
}

void CommandLineTest::connectionFailureIsExplained()
{
    QFETCH(QString, libpq);
    QFETCH(QString, told);
    const QString text = CommandLine::connectionFailure(libpq);
    QVERIFY2(text.startsWith(told) || text.section(QLatin1Char('\n'), 0, 0).contains(told), qPrintable(text));
    // libpq's words follow for the administrator.
    QVERIFY(text.endsWith(libpq.trimmed()));
    QCOMPARE(CommandLine::needsPassword(libpq), libpq.contains(QStringLiteral("no password")));
}

// The same against a real server: an unknown database, an unknown login, a port nobody listens on.
void CommandLineTest::realFailuresAreExplained()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    TestServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QList<QPair<QString, QString>> cases = {
        { server.conninfo() + QStringLiteral(" dbname=no_such_log"), QStringLiteral("没有这个数据库") },
        { server.conninfo(QStringLiteral("no_such_login")), QStringLiteral("没有这个登录名") },
        { QStringLiteral("host=127.0.0.1 port=%1 dbname=log").arg(port), QStringLiteral("拒绝了连接") },
    };
    for (const auto &[conninfo, told] : cases) {
        PgConnection db;
        QVERIFY(!db.open(conninfo));
        const QString text = CommandLine::connectionFailure(db.errorMessage());
        QVERIFY2(text.section(QLatin1Char('\n'), 0, 0).contains(told), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
