#include "CommandLine.h"

#include "PgConnection.h"
#include "RefusingServer.h"
#include "SettingsRunDirectory.h"
#include "TestFile.h"
#include "TestServer.h"

#include <QTcpServer>
#include <QtTest>

#include <libpq-fe.h>

Q_DECLARE_METATYPE(PgConnectFailure::Reach)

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
    void logRefusalIsTold();
    void realFailuresAreExplained();
    void tlsFailuresAreExplained();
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
    // libpq undoes the pairs: the path it opens is C:\certs\root.crt (checked below).
    QTest::newRow("backslashes written twice")
        << QByteArray("[server]\nconnection=host=db sslrootcert=C:\\\\certs\\\\root.crt\n")
        << "host=db sslrootcert=C:\\\\certs\\\\root.crt";
    QTest::newRow("quoted, backslashes written twice")
        << QByteArray("[server]\nconnection=\"host=db1,db2 sslrootcert='C:\\\\证书\\\\root.crt'\"\n")
        << "host=db1,db2 sslrootcert='C:\\\\证书\\\\root.crt'";
    QTest::newRow("comments, other groups, byte order mark")
        << QByteArray("\xEF\xBB\xBF; office\n[client]\nconnection=host=other\n[server]\n# main\nconnection=host=db\n")
        << "host=db";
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
    // A Windows path arrives at libpq with one backslash between its folders.
    if (conninfo.contains(QStringLiteral("sslrootcert"))) {
        PQconninfoOption *options = PQconninfoParse(line.conninfo.toUtf8().constData(), nullptr);
        QVERIFY(options);
        QString path;
        for (PQconninfoOption *option = options; option->keyword; ++option) {
            if (qstrcmp(option->keyword, "sslrootcert") == 0)
                path = QString::fromUtf8(option->val);
        }
        PQconninfoFree(options);
        QVERIFY2(path == QStringLiteral("C:\\certs\\root.crt") || path == QStringLiteral("C:\\证书\\root.crt"),
            qPrintable(path));
    }
}

// What libpq and the server say when no connection is made, and what the recruiter reads: what went
// wrong and what to do, in Chinese, libpq's own words after it. The server's refusals are told by
// their code, whatever language and order their words have; what happens before a server speaks
// (the network, TLS) has no code, only libpq's words.
void CommandLineTest::connectionFailureIsExplained_data()
{
    using Reach = PgConnectFailure::Reach;
    QTest::addColumn<QString>("libpq");
    QTest::addColumn<QByteArray>("sqlState");
    QTest::addColumn<bool>("passwordNeeded");
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<QString>("told");
    const Reach reached = Reach::Reached;
    QTest::newRow("wrong password") << "connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  28P01: "
                                       "password authentication failed for user \"alice\""
                                    << QByteArray("28P01") << false << reached << "登录名或密码不对";
    QTest::newRow("wrong password, the server's words in Chinese")
        << QString("致命错误:  28P01: 用户 \"alice\" Password 认证失败") << QByteArray("28P01") << false << reached
        << "登录名或密码不对";
    QTest::newRow("no password") << "fe_sendauth: no password supplied" << QByteArray() << true << reached
                                 << "要求输入密码";
    QTest::newRow("unknown login") << "FATAL:  28000: role \"bob\" does not exist" << QByteArray("28000") << false
                                   << reached << "没有这个登录名";
    // Its words name a database: a refusal by pg_hba.conf, not a missing database.
    QTest::newRow("refused by pg_hba.conf")
        << "FATAL:  28000: no pg_hba.conf entry for host \"10.0.0.7\", user \"alice\", database \"log\", no encryption"
        << QByteArray("28000") << false << reached << "pg_hba.conf";
    QTest::newRow("unknown database") << "FATAL:  3D000: 数据库 \"log\" 不存在" << QByteArray("3D000") << false
                                      << reached << "没有这个数据库";
    QTest::newRow("no right to connect")
        << "FATAL:  42501: permission denied for database \"log\"\nDETAIL:  User does not have CONNECT privilege."
        << QByteArray("42501") << false << reached << "CONNECT";
    QTest::newRow("starting") << "FATAL:  57P03: the database system is starting up" << QByteArray("57P03") << false
                              << reached << "正在启动";
    // Before a server said anything: what the place libpq tried turned out to be decides, whatever
    // language libpq speaks, and whatever its words seem to say.
    QTest::newRow("host name not on the certificate")
        << "connection to server at \"db.example.org\" (10.0.0.5), port 5432 failed: server certificate for "
           "\"localhost\" (and 1 other name) does not match host name \"db.example.org\""
        << QByteArray() << false << Reach::CertificateName << "证书上的名字";
    QTest::newRow("unknown certificate authority, libpq in German")
        << "Verbindung zum Server auf »db« (10.0.0.5), Port 5432 fehlgeschlagen: SSL-Fehler: Zertifikatsprüfung "
           "fehlgeschlagen"
        << QByteArray() << false << Reach::CertificateUnverified << "无法验证";
    QTest::newRow("root certificate missing, libpq in Chinese")
        << "连接到服务器 \"db\" (10.0.0.5)，端口 5432 失败：根证书文件 \"C:\\证书\\ca.crt\" 不存在" << QByteArray()
        << false << Reach::RootCertificateFile << "根证书文件";
    QTest::newRow("refused, libpq in German")
        << "Verbindung zum Server auf »127.0.0.1«, Port 5433 fehlgeschlagen: Verbindungsaufbau abgelehnt"
        << QByteArray() << false << Reach::Refused << "拒绝了连接";
    QTest::newRow("words of one cause, the place of another")
        << "connection to server at \"127.0.0.1\", port 5433 failed: Connection refused" << QByteArray() << false
        << Reach::UnknownHost << "找不到这个服务器";
    QTest::newRow("dead host") << "connection to server at \"10.0.0.9\", port 5432 failed: timeout expired"
                               << QByteArray() << false << Reach::NoAnswer << "没有回应";
    QTest::newRow("no server's socket") << "致命错误：没有那个文件或目录" << QByteArray() << false
                                        << Reach::NoLocalServer << "本机没有在运行";
    QTest::newRow("no TLS") << "server does not support SSL, but SSL was required" << QByteArray() << false
                            << Reach::NoTls << "不支持加密连接";
    QTest::newRow("words alone say nothing")
        << "connection to server at \"127.0.0.1\", port 5433 failed: Connection refused" << QByteArray() << false
        << reached << "无法连接到服务器";
    QTest::newRow("something else") << "FATAL:  53200: out of memory" << QByteArray("53200") << false << reached
                                    << "无法连接到服务器";
}

void CommandLineTest::connectionFailureIsExplained()
{
    QFETCH(QString, libpq);
    QFETCH(QByteArray, sqlState);
    QFETCH(bool, passwordNeeded);
    QFETCH(PgConnectFailure::Reach, reach);
    QFETCH(QString, told);
    PgConnectFailure failure;
    failure.message = libpq;
    failure.sqlState = sqlState;
    failure.passwordNeeded = passwordNeeded;
    failure.reach = reach;
    const QString text = CommandLine::connectionFailure(failure);
    QVERIFY2(text.section(QLatin1Char('\n'), 0, 0).contains(told), qPrintable(text));
    // libpq's words follow for the administrator.
    QVERIFY(text.endsWith(libpq.trimmed()));
    QCOMPARE(CommandLine::needsPassword(failure), passwordNeeded);
    QVERIFY(!CommandLine::logRefused(failure));
}

// A log of a schema version the program cannot open is told by its kind: the program's own words
// alone, and the opening says that the log, not the connection, failed. Words that merely look
// like them are a connection's failure.
void CommandLineTest::logRefusalIsTold()
{
    PgConnectFailure refused;
    refused.logRefusal = PgConnectFailure::LogRefusal::TooNew;
    refused.message = FaultWording::told(FaultWording::Notice::LogTooNew, { "9", "5" }).text;
    QCOMPARE(CommandLine::connectionFailure(refused), refused.message);
    QVERIFY(CommandLine::logRefused(refused));

    PgConnectFailure lookalike;
    lookalike.message = refused.message;
    QVERIFY(!CommandLine::logRefused(lookalike));
    QCOMPARE(CommandLine::connectionFailure(lookalike),
        QStringLiteral("无法连接到服务器，请检查连接设置或网络。\n\n") + refused.message);
}

// The same against a real server (an unknown database, an unknown login, a login without the right
// to connect, a port nobody listens on, a host name that resolves to nothing, a folder with no
// server's socket), and against a stand-in that refuses as a server whose
// pg_hba.conf lets nobody in would, in words that name a database, and as one whose language is
// Chinese: the code that libpq passed on decides.
void CommandLineTest::realFailuresAreExplained()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    TestServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    const QString outsider = server.createLogin(QStringLiteral("outsider"));
    QVERIFY(!outsider.isEmpty());
    const PgResult revoked = server.admin().execute(
        "revoke connect on database " + server.admin().identifier(server.admin().databaseName()) + " from public");
    QVERIFY2(revoked.ok(), qPrintable(revoked.message()));
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    RefusingServer hba(
        "28000", "no pg_hba.conf entry for host \"127.0.0.1\", user \"alice\", database \"log\", no encryption");
    RefusingServer chinese("3D000", "数据库 \"log\" 不存在");
    QTemporaryDir noServer;
    const struct {
        QString conninfo;
        QByteArray sqlState;
        QString told;
    } cases[] = {
        { server.conninfo() + QStringLiteral(" dbname=no_such_log"), "3D000", QStringLiteral("没有这个数据库") },
        { server.conninfo(QStringLiteral("no_such_login")), "28000", QStringLiteral("没有这个登录名") },
        { server.conninfo(outsider), "42501", QStringLiteral("CONNECT") },
        { QStringLiteral("host=127.0.0.1 port=%1 dbname=log").arg(port), QByteArray(), QStringLiteral("拒绝了连接") },
        { hba.conninfo(), "28000", QStringLiteral("pg_hba.conf") },
        { chinese.conninfo(), "3D000", QStringLiteral("没有这个数据库") },
        { QStringLiteral("host=recruitment.invalid dbname=log"), QByteArray(), QStringLiteral("找不到这个服务器") },
#ifndef Q_OS_WIN
        // A folder for the server's socket: Wine's sockets have no such family, and a Windows
        // office reaches its server by name.
        { QStringLiteral("host='%1' dbname=log").arg(noServer.path()), QByteArray(), QStringLiteral("本机没有在运行") },
#endif
    };
    for (const auto &[conninfo, sqlState, told] : cases) {
        PgConnection db;
        QVERIFY(!db.open(conninfo));
        QCOMPARE(db.connectFailure().sqlState, sqlState);
        const QString text = CommandLine::connectionFailure(db.connectFailure());
        QVERIFY2(text.section(QLatin1Char('\n'), 0, 0).contains(told), qPrintable(text));
        // Where in the server's source the refusal was made is of no use to the reader.
        QVERIFY2(!text.contains(QStringLiteral(".c:")), qPrintable(text));
    }
}

// Over TLS with verify-full: a host name the server's certificate does not carry, a certificate
// authority that did not sign it, a root certificate file that is not there; and the right one in a
// folder whose name is Chinese, as a Windows user's folder often is, which connects.
void CommandLineTest::tlsFailuresAreExplained()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    TestServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    if (!server.conninfo().contains(QStringLiteral("host=127.0.0.1")))
        QSKIP("the test server offers no TLS here: it listens on a unix socket only (app_CommandLineTest_tls runs "
              "this on one that does)");
    QFile state(qEnvironmentVariable("RECRUITMENT_TEST_SERVER"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QString folder = QString::fromUtf8(state.readLine().trimmed()).section(QLatin1Char(' '), 2);
#ifdef Q_OS_WIN
    const QString authority = QStringLiteral("Z:") + folder + QStringLiteral("/ca.crt");
#else
    const QString authority = folder + QStringLiteral("/ca.crt");
#endif
    QTemporaryDir home;
    const QString chineseFolder = home.filePath(QStringLiteral("张三/证书"));
    QVERIFY(QDir().mkpath(chineseFolder));
    const QString chineseAuthority = QDir::toNativeSeparators(chineseFolder + QStringLiteral("/ca.crt"));
    QVERIFY(QFile::copy(authority, chineseAuthority));
    // Backslashes written twice, as a connection string takes them.
    const auto verified = [&](const QString &root) {
        return server.conninfo()
            + QStringLiteral(" sslmode=verify-full sslrootcert='%1'")
                  .arg(QString(root).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
    };

    PgConnection chinese;
    QVERIFY2(chinese.open(verified(chineseAuthority)), qPrintable(chinese.errorMessage()));

    const struct {
        QString conninfo;
        QString told;
    } cases[] = {
        { QString(verified(authority))
                .replace(
                    QStringLiteral("host=127.0.0.1"), QStringLiteral("host=recruitment.invalid hostaddr=127.0.0.1")),
            QStringLiteral("证书上的名字") },
        { verified(QString(authority).replace(QStringLiteral("ca.crt"), QStringLiteral("server.crt"))),
            QStringLiteral("无法验证") },
        { verified(QString(chineseAuthority).replace(QStringLiteral("ca.crt"), QStringLiteral("none.crt"))),
            QStringLiteral("根证书文件") },
    };
    for (const auto &[conninfo, told] : cases) {
        PgConnection db;
        QVERIFY(!db.open(conninfo));
        const QString text = CommandLine::connectionFailure(db.connectFailure());
        QVERIFY2(text.section(QLatin1Char('\n'), 0, 0).contains(told), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
