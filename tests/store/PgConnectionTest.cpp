#include "PgConnection.h"
#include "TestServer.h"

#include <QTcpServer>

#include <QSignalSpy>
#include <QtTest>

#include <libpq-fe.h>

#include <functional>

#include <atomic>
#include <memory>
#include <thread>

// The connection against a real server: values apart from the SQL, rows one at a time, a
// cancellation from another thread, notifications, COPY, and the kinds of failure the program
// answers differently.
class PgConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void statementErrorsReadAsUsual();
    void severalHostsAreTriedInTurn();
    void valuesGoThroughUnchanged_data();
    void valuesGoThroughUnchanged();
    void rowsArriveInChunks();
    void sinkStopsReading();
    void cancelFromAnotherThread_data();
    void cancelFromAnotherThread();
    void notificationsReachListener();
    void copyStoresAllOrNothing();
    void permissionDeniedToldApart();
    void conflictsToldApart();
    void lostConnectionToldApart_data();
    void lostConnectionToldApart();
    void encryptedConnection();
    void silentServerIsGivenUp();
    void serverSilentDuringAStatementIsGone();

private:
    std::unique_ptr<TestServer> m_server;
};

void PgConnectionTest::initTestCase()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    QVERIFY(m_server->admin()
                .execute("create table items (id integer generated always as identity primary key, name text, "
                         "note text)")
                .ok());
    // One value at a time, for the COPY readings of valuesGoThroughUnchanged.
    QVERIFY(m_server->admin().execute("create temp table echo (v text)").ok());
}

void PgConnectionTest::valuesGoThroughUnchanged_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("expected"); // the bytes the server holds; a null array for NULL

    const auto text = [](const char16_t *s) { return QVariant(QString::fromUtf16(s)); };
    const auto utf8 = [](const char16_t *s) { return QString::fromUtf16(s).toUtf8(); };
    QTest::newRow("single quotes") << text(u"O'Brien's \"家\"") << utf8(u"O'Brien's \"家\"");
    QTest::newRow("backslashes") << text(u"C:\\新建\\n\\'") << utf8(u"C:\\新建\\n\\'");
    QTest::newRow("statement in a value") << text(u"'); drop table items; --") << utf8(u"'); drop table items; --");
    QTest::newRow("dollar quotes and placeholders") << text(u"$$ $1 $a$ ?") << utf8(u"$$ $1 $a$ ?");
    QTest::newRow("Chinese") << text(u"张三丰，邀约：面试") << utf8(u"张三丰，邀约：面试");
    QTest::newRow("outside the BMP") << text(u"𠀀😀") << utf8(u"𠀀😀");
    QTest::newRow("line breaks and tabs") << text(u"第一行\r\n第二行\t") << utf8(u"第一行\r\n第二行\t");
    QTest::newRow("control characters") << text(u"\b\f\v\x01\x7f") << utf8(u"\b\f\v\x01\x7f");
    QTest::newRow("backslash N") << text(u"\\N") << utf8(u"\\N");
    QTest::newRow("wildcards") << text(u"%_") << utf8(u"%_");
    QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << QByteArray("", 0);
    QTest::newRow("empty bytes") << QVariant(QByteArray("", 0)) << QByteArray("", 0);
    QTest::newRow("null variant") << QVariant() << QByteArray();
    // As in the file: an empty field of a record is stored as empty text, whether its string is null.
    QTest::newRow("null text") << QVariant(QString()) << QByteArray("", 0);
    QTest::newRow("null bytes") << QVariant(QByteArray()) << QByteArray();
    QTest::newRow("integer") << QVariant(qint64(1) << 40) << QByteArray("1099511627776");
}

void PgConnectionTest::valuesGoThroughUnchanged()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, expected);
    PgConnection &db = m_server->admin();

    const PgResult echoed = db.execute("select $1::text, $1::text is null", { value });
    QVERIFY2(echoed.ok(), qPrintable(echoed.message()));
    QCOMPARE(echoed.isNull(0, 0), expected.isNull());
    QCOMPARE(echoed.bytes(0, 0).isNull(), expected.isNull());
    QCOMPARE(echoed.text(0, 0).isNull(), expected.isNull());
    QCOMPARE(echoed.bytes(0, 0), expected);
    QCOMPARE(echoed.text(0, 0), QString::fromUtf8(expected));
    QCOMPARE(echoed.bytes(0, 1), expected.isNull() ? QByteArray("t") : QByteArray("f"));

    // Read back through COPY, beside a null and an empty field: the same bytes, the same null.
    QVERIFY(db.execute("truncate echo").ok());
    QVERIFY(db.execute("insert into echo values ($1)", { value }).ok());
    QList<QByteArray> copied;
    QList<bool> nulls;
    const PgResult copy
        = db.readCopy("select null::text, v, ''::text from echo", [&](const QByteArrayView *fields, int count) {
              for (int i = 0; i < count; ++i) {
                  copied << fields[i].toByteArray();
                  nulls << fields[i].isNull();
              }
              return true;
          });
    QVERIFY2(copy.ok(), qPrintable(copy.message()));
    QCOMPARE(copied, (QList<QByteArray> { QByteArray(), expected, QByteArray("", 0) }));
    QCOMPARE(nulls, (QList<bool> { true, expected.isNull(), false }));

    // Stored and found again by the same value: the server compared what was sent.
    const PgResult inserted = db.execute("insert into items (name) values ($1) returning id", { value });
    QVERIFY2(inserted.ok(), qPrintable(inserted.message()));
    const PgResult found = db.execute(
        "select count(*) from items where id = $1 and name is not distinct from $2", { inserted.integer(0, 0), value });
    QCOMPARE(found.integer(0, 0), 1);
}

void PgConnectionTest::rowsArriveInChunks()
{
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo()));
    // A last chunk that is not full: the reading ends there without asking for another.
    const int total = 100500;
    const int chunkRows = 1000;
    int rows = 0;
    int nulls = 0;
    QList<int> chunkSizes;
    bool inOrder = true;
    const PgResult result = db.readChunks("select i, case when i % 10 = 0 then null else '行' || i end"
                                          " from generate_series(1, $1::int) i order by i",
        { total }, chunkRows, [&](const PgResult &chunk, int row) {
            if (row == 0)
                chunkSizes << chunk.rowCount();
            inOrder = inOrder && chunk.columnCount() == 2;
            ++rows;
            inOrder = inOrder && chunk.integer(row, 0) == rows;
            if (chunk.isNull(row, 1))
                ++nulls;
            else
                inOrder = inOrder && chunk.text(row, 1) == QStringLiteral("行") + QString::number(rows);
            return true;
        });
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QCOMPARE(rows, total);
    QCOMPARE(nulls, total / 10);
    QVERIFY(inOrder);
    QCOMPARE(chunkSizes.size(), total / chunkRows + 1);
    QCOMPARE(chunkSizes.count(chunkRows), total / chunkRows);
    QCOMPARE(chunkSizes.last(), total % chunkRows);
}

void PgConnectionTest::sinkStopsReading()
{
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo()));
    int rows = 0;
    // Far more rows than anyone waits for: the query ends because the sink stopped it.
    const PgResult stopped = db.readChunks(
        "select generate_series(1, 2000000000)", {}, 1000, [&](const PgResult &, int) { return ++rows < 10; });
    QCOMPARE(stopped.error(), PgError::Cancelled);
    QCOMPARE(rows, 10);
    // The connection takes the next statement, which no leftover cancellation stops.
    const PgResult next = db.execute("select pg_sleep(0.2), 42");
    QVERIFY2(next.ok(), qPrintable(next.message()));
    QCOMPARE(next.integer(0, 1), 42);

    // A reading through COPY stops the same ways: its sink says so, or stop does while the server
    // has not sent a row yet.
    rows = 0;
    const PgResult copyStopped = db.readCopy(
        "select generate_series(1, 2000000000)", [&](const QByteArrayView *, int) { return ++rows < 10; });
    QCOMPARE(copyStopped.error(), PgError::Cancelled);
    QCOMPARE(rows, 10);
    QElapsedTimer waited;
    waited.start();
    const PgResult copyWaiting = db.readCopy(
        "select pg_sleep(600)", [](const QByteArrayView *, int) { return true; },
        [&] { return waited.elapsed() > 100; });
    QCOMPARE(copyWaiting.error(), PgError::Cancelled);
    QCOMPARE(db.execute("select 42").integer(0, 0), 42);
}

void PgConnectionTest::cancelFromAnotherThread_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("a statement that waits") << QByteArray("select pg_sleep(600)");
    // Rows made one at a time as they are read, not all before the first (as a set function in FROM
    // would): the server is busy sending them when the request comes.
    QTest::newRow("a long read") << QByteArray("select generate_series(1, 2000000000)");
}

void PgConnectionTest::cancelFromAnotherThread()
{
    QFETCH(QByteArray, sql);
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo()));
    // The other thread asks again and again until the query ends: a request that reaches the server
    // before the query starts does nothing.
    std::atomic<bool> done { false };
    std::thread canceller([&] {
        while (!done) {
            db.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    QElapsedTimer timer;
    timer.start();
    const PgResult result = db.readCopy(sql, [](const QByteArrayView *, int) { return true; });
    done = true;
    canceller.join();
    QCOMPARE(result.error(), PgError::Cancelled);
    qInfo("stopped after %lld ms", timer.elapsed());
    QVERIFY(db.isOpen());
    QCOMPARE(db.execute("select 1").integer(0, 0), 1);
}

void PgConnectionTest::notificationsReachListener()
{
    PgConnection listener;
    PgConnection sender;
    QVERIFY(listener.open(m_server->conninfo()));
    QVERIFY(sender.open(m_server->conninfo()));
    // A name that is no plain identifier: it reaches the server as it is written.
    const QString channel = QStringLiteral("Records \"记录\"");
    QVERIFY(listener.listen(channel));

    QVERIFY(!listener.hasInput());
    QVERIFY(sender.execute("select pg_notify($1, $2)", { QStringLiteral("records"), QStringLiteral("x") }).ok());
    QVERIFY(sender.execute("select pg_notify($1, $2)", { channel, QStringLiteral("新增 42") }).ok());
    QVERIFY(listener.hasInput(5000));
    std::vector<PgNotification> notifications;
    QTRY_VERIFY(listener.takeNotifications(notifications) && !notifications.empty());
    QCOMPARE(notifications.size(), size_t(1));
    QCOMPARE(notifications[0].channel, channel);
    QCOMPARE(notifications[0].payload, QStringLiteral("新增 42"));
    QCOMPARE(notifications[0].senderPid, sender.serverPid());

    // One that comes in while the listener runs a statement of its own is kept for the next look.
    notifications.clear();
    QVERIFY(sender.execute("select pg_notify($1, $2)", { channel, QStringLiteral("修改 7") }).ok());
    QVERIFY(listener.execute("select pg_sleep(0.3)").ok());
    QVERIFY(listener.takeNotifications(notifications));
    QCOMPARE(notifications.size(), size_t(1));
    QCOMPARE(notifications[0].payload, QStringLiteral("修改 7"));
}

void PgConnectionTest::copyStoresAllOrNothing()
{
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo()));
    QVERIFY(db.execute("create table copied (n integer, name text, note text)").ok());

    const QList<QVariantList> awkward = {
        { 1, QStringLiteral("张三\t李四"), QStringLiteral("第一行\r\n第二行") },
        { 2, QStringLiteral("C:\\新建\\N"), QVariant() },
        { 3, QStringLiteral("\\N"), QString(QLatin1String("")) },
    };
    const int generated = 20000;
    QVERIFY(db.beginCopy("copy copied (n, name, note) from stdin").ok());
    QByteArray buffer;
    for (const QVariantList &line : awkward)
        PgConnection::appendCopyLine(buffer, line);
    for (int i = 0; i < generated; ++i) {
        PgConnection::appendCopyLine(buffer, { 100 + i, QStringLiteral("应聘者%1").arg(i), QStringLiteral("备注") });
        if (buffer.size() > 64 * 1024) {
            QVERIFY(db.putCopyData(buffer));
            buffer.clear();
        }
    }
    QVERIFY(db.putCopyData(buffer));
    const PgResult copied = db.endCopy();
    QVERIFY2(copied.ok(), qPrintable(copied.message()));
    QCOMPARE(copied.affectedRows(), qint64(awkward.size() + generated));

    const PgResult back = db.execute("select n, name, note from copied where n < 100 order by n");
    QCOMPARE(back.rowCount(), int(awkward.size()));
    for (int row = 0; row < back.rowCount(); ++row) {
        for (int column = 1; column < 3; ++column) {
            const QVariant sent = awkward[row][column];
            QCOMPARE(back.isNull(row, column), sent.isNull());
            QCOMPARE(back.text(row, column), sent.toString());
        }
    }

    // A line the table cannot take, and an import given up halfway: nothing of either is stored.
    QVERIFY(db.beginCopy("copy copied (n, name, note) from stdin").ok());
    buffer.clear();
    PgConnection::appendCopyLine(buffer, { 1, QStringLiteral("a"), QStringLiteral("b") });
    PgConnection::appendCopyLine(buffer, { QStringLiteral("no number"), QStringLiteral("a"), QStringLiteral("b") });
    QVERIFY(db.putCopyData(buffer));
    const PgResult refused = db.endCopy();
    QCOMPARE(refused.error(), PgError::Other);
    QCOMPARE(refused.sqlState(), QByteArray("22P02"));

    QVERIFY(db.beginCopy("copy copied (n, name, note) from stdin").ok());
    buffer.clear();
    PgConnection::appendCopyLine(buffer, { 1, QStringLiteral("a"), QStringLiteral("b") });
    QVERIFY(db.putCopyData(buffer));
    QVERIFY(!db.endCopy(QStringLiteral("导入已停止")).ok());

    QCOMPARE(db.execute("select count(*) from copied").integer(0, 0), qint64(awkward.size() + generated));
}

void PgConnectionTest::permissionDeniedToldApart()
{
    const QString viewer = m_server->createLogin(QStringLiteral("viewer"));
    QVERIFY(!viewer.isEmpty());
    PgConnection &admin = m_server->admin();
    QVERIFY(admin.execute("grant select on items to " + admin.identifier(viewer)).ok());

    PgConnection db;
    QVERIFY2(db.open(m_server->conninfo(viewer)), qPrintable(db.errorMessage()));
    QVERIFY(db.execute("select count(*) from items").ok());
    const PgResult refused = db.execute("insert into items (name) values ($1)", { QStringLiteral("张三") });
    QCOMPARE(refused.error(), PgError::PermissionDenied);
    QCOMPARE(db.execute("delete from items").error(), PgError::PermissionDenied);
    QVERIFY(db.isOpen());
}

void PgConnectionTest::conflictsToldApart()
{
    PgConnection first;
    PgConnection second;
    QVERIFY(first.open(m_server->conninfo()));
    QVERIFY(second.open(m_server->conninfo()));
    const qint64 id
        = first.execute("insert into items (name) values ($1) returning id", { QStringLiteral("王五") }).integer(0, 0);

    // A lock that another session holds longer than the statement may wait.
    QVERIFY(first.execute("begin").ok());
    QVERIFY(first.execute("lock table items in access exclusive mode").ok());
    QVERIFY(second.execute("set lock_timeout = '100ms'").ok());
    const PgResult waited = second.execute("select count(*) from items");
    QCOMPARE(waited.error(), PgError::Conflict);
    QCOMPARE(waited.sqlState(), QByteArray("55P03"));
    QVERIFY(first.execute("rollback").ok());

    // A change to a row that another session changed after this transaction began.
    QVERIFY(first.execute("begin isolation level repeatable read").ok());
    QVERIFY(first.execute("select note from items where id = $1", { id }).ok());
    QVERIFY(second.execute("update items set note = $1 where id = $2", { QStringLiteral("乙"), id }).ok());
    const PgResult late = first.execute("update items set note = $1 where id = $2", { QStringLiteral("甲"), id });
    QCOMPARE(late.error(), PgError::Conflict);
    QCOMPARE(late.sqlState(), QByteArray("40001"));
    QVERIFY(first.execute("rollback").ok());
}

void PgConnectionTest::lostConnectionToldApart_data()
{
    QTest::addColumn<bool>("duringRead");
    QTest::newRow("between statements") << false;
    QTest::newRow("during a long read") << true;
}

void PgConnectionTest::lostConnectionToldApart()
{
    QFETCH(bool, duringRead);
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo()));
    QVERIFY(db.listen(QStringLiteral("records")));
    // The server ends the session, as it does when it restarts or an administrator ends it.
    const auto terminate
        = [&] { return m_server->admin().execute("select pg_terminate_backend($1)", { db.serverPid() }).ok(); };
    PgResult result;
    if (duringRead) {
        int rows = 0;
        result = db.readChunks("select generate_series(1, 2000000000)", {}, 1000,
            [&](const PgResult &, int) { return ++rows > 1 || terminate(); });
    } else {
        QVERIFY(terminate());
        result = db.execute("select 1");
    }
    QCOMPARE(result.error(), PgError::ConnectionLost);
    QVERIFY(!db.isOpen());
    QVERIFY(!db.errorMessage().isEmpty());
    std::vector<PgNotification> notifications;
    QVERIFY(!db.takeNotifications(notifications));

    QVERIFY(db.reconnect());
    QCOMPARE(db.execute("select 1").integer(0, 0), 1);

    // A server that is not there at all.
    PgConnection nowhere;
    QVERIFY(!nowhere.open(m_server->conninfo() + QStringLiteral(" port=1")));
    QVERIFY(!nowhere.errorMessage().isEmpty());
    QCOMPARE(nowhere.execute("select 1").error(), PgError::ConnectionLost);
}

// An office's server is reached over the network with passwords: a connection that asks for TLS
// (sslmode=require) gets it. The test server offers TLS where it listens on TCP, as it does for the
// Windows build's tests; on a unix socket libpq never uses TLS.
void PgConnectionTest::encryptedConnection()
{
    const PgResult offered = m_server->admin().execute("show ssl");
    QVERIFY(offered.ok());
    // The cluster made for this test offers it; the others listen on a unix socket only.
    if (offered.text(0, 0) != QStringLiteral("on") && !qEnvironmentVariableIsSet("RECRUITMENT_TEST_TLS"))
        QSKIP("the test server offers no TLS here: it listens on a unix socket only");
    QCOMPARE(offered.text(0, 0), QStringLiteral("on"));
    PgConnection db;
    QVERIFY2(db.open(m_server->conninfo() + QStringLiteral(" sslmode=require")), qPrintable(db.errorMessage()));
    const PgResult used = db.execute("select ssl, version from pg_stat_ssl where pid = pg_backend_pid()");
    QVERIFY(used.ok());
    QCOMPARE(used.text(0, 0), QStringLiteral("t"));
    QVERIFY2(used.text(0, 1).startsWith(QStringLiteral("TLS")), qPrintable(used.text(0, 1)));
    // A value goes through the encrypted connection as through any other.
    const PgResult echoed = db.execute("select $1::text", { QStringLiteral("张三 · 招聘") });
    QCOMPARE(echoed.text(0, 0), QStringLiteral("张三 · 招聘"));

    // verify-full: the server's certificate is checked against the run's own certificate authority
    // (ca.crt in the cluster's folder, named on the state file's first line) and the host's name.
    QFile state(qEnvironmentVariable("RECRUITMENT_TEST_SERVER"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const QString folder = QString::fromUtf8(state.readLine().trimmed()).section(QLatin1Char(' '), 2);
#ifdef Q_OS_WIN
    // Wine shows the machine's root as drive Z:.
    const QString authority = QStringLiteral("Z:") + folder + QStringLiteral("/ca.crt");
#else
    const QString authority = folder + QStringLiteral("/ca.crt");
#endif
    const QString verified = m_server->conninfo() + QStringLiteral(" sslmode=verify-full sslrootcert='%1'");
    PgConnection checked;
    QVERIFY2(checked.open(verified.arg(authority)), qPrintable(checked.errorMessage()));
    QCOMPARE(
        checked.execute("select ssl from pg_stat_ssl where pid = pg_backend_pid()").text(0, 0), QStringLiteral("t"));
    // A certificate that no authority the client trusts has signed is refused.
    PgConnection unchecked;
    QVERIFY(!unchecked.open(
        verified.arg(QString(authority).replace(QStringLiteral("ca.crt"), QStringLiteral("server.crt")))));
}

// The connection is made asking libpq for the server's code in its messages; once it stands, a
// statement's error reads as the server words it, without the code or the server's source place.
void PgConnectionTest::statementErrorsReadAsUsual()
{
    PgConnection db;
    QVERIFY2(db.open(m_server->conninfo()), qPrintable(db.errorMessage()));
    const PgResult failed = db.execute("select 1 / 0");
    QVERIFY(!failed.ok());
    QCOMPARE(failed.sqlState(), QByteArray("22012"));
    QVERIFY2(failed.message().startsWith(QStringLiteral("ERROR:  division by zero")), qPrintable(failed.message()));
    QVERIFY2(!failed.message().contains(QStringLiteral("22012")), qPrintable(failed.message()));
}

// A host list (a replica beside the primary, say): a first host that refuses the connection or never
// answers is passed over for the next one, as libpq itself does.
void PgConnectionTest::severalHostsAreTriedInTurn()
{
    QString host;
    QString port;
    PQconninfoOption *options = PQconninfoParse(m_server->conninfo().toUtf8().constData(), nullptr);
    QVERIFY(options);
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "host") == 0 && option->val)
            host = QString::fromUtf8(option->val);
        if (qstrcmp(option->keyword, "port") == 0 && option->val)
            port = QString::fromUtf8(option->val);
    }
    PQconninfoFree(options);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 refusing = closed.serverPort();
    closed.close();
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    for (const quint16 first : { refusing, silent.serverPort() }) {
        PgConnection db;
        const QString hosts = m_server->conninfo()
            + QStringLiteral(" host=127.0.0.1,%1 port=%2,%3 connect_timeout=2")
                  .arg(host)
                  .arg(first)
                  .arg(port.isEmpty() ? QStringLiteral("5432") : port);
        QVERIFY2(db.open(hosts), qPrintable(db.errorMessage()));
        QCOMPARE(db.execute("select 1").integer(0, 0), 1);
    }
}

// A server that takes the connection and never answers (a machine that hangs, a wrong port) is
// given up, with a message, instead of holding the program as long as the server stays silent
// (without a limit the test would wait here until its own time runs out).
void PgConnectionTest::silentServerIsGivenUp()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    PgConnection db;
    QVERIFY(!db.open(QStringLiteral("host=127.0.0.1 port=%1 dbname=log user=nobody").arg(silent.serverPort())));
    QVERIFY2(db.errorMessage().contains(QStringLiteral("timeout")), qPrintable(db.errorMessage()));
}

// A server that stops answering in the middle of a statement (stopped, or cut off by the network
// while its machine still answers for it) is indistinguishable from one that works without a word:
// past the connection's answer limit the statement fails as a lost connection (without the limit
// the test would wait an hour), and the next statement connects again. A reading that takes longer
// than the limit but sends now and then goes through.
void PgConnectionTest::serverSilentDuringAStatementIsGone()
{
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo()));
    db.setAnswerLimit(1000);
    const struct {
        const char *what;
        std::function<PgResult()> run;
    } silent[] = {
        { "a statement", [&db] { return db.execute("select pg_sleep(3600)"); } },
        { "a script", [&db] { return db.executeScript("select 1; select pg_sleep(3600)"); } },
        { "a reading by COPY", [&db] { return db.readCopy("select pg_sleep(3600)", [](auto, int) { return true; }); } },
        { "a reading in chunks",
            [&db] {
                return db.readChunks("select pg_sleep(3600)", {}, 10, [](const PgResult &, int) { return true; });
            } },
    };
    for (const auto &s : silent) {
        QVERIFY2(db.isOpen() || db.reconnect(), s.what);
        const PgResult result = s.run();
        QVERIFY2(result.error() == PgError::ConnectionLost, s.what);
        QVERIFY2(!db.isOpen(), s.what);
    }
    QVERIFY(db.reconnect());
    int rows = 0;
    const PgResult slow = db.readChunks("select pg_sleep(0.4) from generate_series(1, 5)", {}, 1,
        [&rows](const PgResult &, int) { return ++rows > 0; });
    QVERIFY2(slow.ok(), qPrintable(slow.message()));
    QCOMPARE(rows, 5);
    // The server's own sessions of this test, left sleeping, are ended.
    m_server->admin().execute("select pg_terminate_backend(pid) from pg_stat_activity where query like "
                              "'%pg_sleep(3600)%' and pid <> pg_backend_pid()");
}

QTEST_GUILESS_MAIN(PgConnectionTest)
#include "PgConnectionTest.moc"
