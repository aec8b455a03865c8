#include "ServerUpload.h"

#include "Database.h"
#include "PgAccess.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "RunDirectory.h"
#include "TestDatabase.h"
#include "TestServer.h"
#include "TextCodec.h"

#include <QtTest>

#include <memory>

// A single-user log moved onto a real server: every value arrives as the list shows it, the lists
// come along in their order, and an upload that cannot finish leaves the server's log empty.
class ServerUploadTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copiesRecordsAndLists();
    void storedDayAsTheServerReadsIt_data();
    void storedDayAsTheServerReadsIt();
    void readsTheFileAsTheListDoes_data();
    void readsTheFileAsTheListDoes();
    void leavesNothingWhenItCannotFinish_data();
    void leavesNothingWhenItCannotFinish();
    void onlyTheOwnerUploads();

private:
    std::unique_ptr<TestServer> m_server;
};

namespace {

const QString insertSql = QStringLiteral(
    "insert into main_qzpt_com (id, addtime, zt, yys, yps, tel, msr, yndg, bs, yngs) values (?,?,?,?,?,?,?,?,?,?)");

// A record of the file with its own id; a QByteArray is stored as those bytes (another tool's GBK).
bool insertRecord(Database &db, qint64 id, const QVariantList &fields)
{
    return db.execute(insertSql, QVariantList { id } + fields);
}

void writeList(const QString &runDirectory, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(RunDirectory::dataFolder(runDirectory)).filePath(name + QStringLiteral(".txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The server's rows of a query, cells joined by '|', NULL as "<null>".
QStringList serverRows(PgConnection &db, const QByteArray &sql)
{
    const PgResult result = db.execute(sql);
    if (!result.ok())
        return { result.message() };
    QStringList rows;
    for (int r = 0; r < result.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < result.columnCount(); ++c)
            cells << (result.isNull(r, c) ? QStringLiteral("<null>") : result.text(r, c));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

struct Streams {
    QString outText;
    QString errText;
    QTextStream out { &outText };
    QTextStream err { &errText };
};

} // namespace

void ServerUploadTest::init()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
}

void ServerUploadTest::cleanup()
{
    m_server.reset();
}

void ServerUploadTest::copiesRecordsAndLists()
{
    TestDatabase file;
    Database &db = file.db().database();
    const QVariant null;
    // Each record holds values that COPY's text format or the server's text would spoil if they
    // were passed on as they are.
    QVERIFY(insertRecord(db, 3,
        { QStringLiteral("2015-03-07"), QStringLiteral("远帆"), QStringLiteral("小李"), QStringLiteral("张三"),
            QStringLiteral("13800000000"), QStringLiteral("刘经理"), QStringLiteral("是"),
            QStringLiteral("第一行\r\n第二行\t制表 C:\\新建\\ \\N"), QStringLiteral("否") }));
    QVERIFY(insertRecord(db, 7,
        { QStringLiteral("下周三"), TextCodec::toGbk(QStringLiteral("星海")), null,
            TextCodec::toGbk(QStringLiteral("李四")), QStringLiteral("13900000000"), null, QString(""), null,
            QStringLiteral("否") }));
    // An id past 32 bits, as a file may hold: the server keeps it.
    QVERIFY(insertRecord(db, Q_INT64_C(5000000042),
        { QStringLiteral("2016-1-5"), QByteArray("\xff\xfe", 2), QByteArray("甲\0乙", 7), QStringLiteral("王五"),
            QStringLiteral("13700000000"), QStringLiteral("\\."), QStringLiteral("否"), QStringLiteral("\n"),
            QStringLiteral("是") }));
    // Another tool's BLOBs: the list reads them as their text, GBK or UTF-8.
    QVERIFY(db.execute(QStringLiteral("update main_qzpt_com set tel = cast(tel as blob), yps = cast(? as blob) "
                                      "where id = 7"),
        { TextCodec::toGbk(QStringLiteral("李四")) }));
    writeList(
        file.runDirectory(), QStringLiteral("主体"), TextCodec::toGbk(QStringLiteral("远帆\r\n星海\r\n远帆\r\n\r\n")));
    writeList(file.runDirectory(), QStringLiteral("面试人"), TextCodec::toGbk(QStringLiteral("王经理\r\n李\r总\t\\")));

    Streams s;
    PgConnection &server = m_server->admin();
    QCOMPARE(ServerUpload::run(RunDirectory::databaseFile(file.runDirectory()), server, s.out, s.err), 0);
    QCOMPARE(s.errText, QString());
    QCOMPARE(s.outText, QStringLiteral("已上传 3 条记录；名单：主体 3 个，邀约者 0 个，面试人 2 个。\n"));

    const QStringList expected {
        QStringLiteral("3|2015-03-07|远帆|小李|张三|13800000000|刘经理|是|第一行\r\n第二行\t制表 C:\\新建\\ \\N|否"),
        QStringLiteral("7|下周三|星海|<null>|李四|13900000000|<null>||<null>|否"),
        QStringLiteral("5000000042|2016-1-5|\uFFFD|甲乙|王五|13700000000|\\.|否|\n|是"),
    };
    QCOMPARE(
        serverRows(server, "select id, addtime, zt, yys, yps, tel, msr, yndg, bs, yngs from main_qzpt_com order by id"),
        expected);
    const QStringList lists { QStringLiteral("msr|1|王经理"), QStringLiteral("msr|2|李\r总\t\\"),
        QStringLiteral("zt|1|远帆"), QStringLiteral("zt|2|星海"), QStringLiteral("zt|3|远帆") };
    QCOMPARE(serverRows(server, "select list, position, name from lookup_list order by list, position"), lists);

    // The log is what the records added one by one would have made: each of version 1, stamped
    // with the login and the time, numbered as a change, the day of its date kept; the indexes are
    // there again.
    QCOMPARE(serverRows(server,
                 "select id, version, created_by = session_user, created_at is not null, changed_by is null, change_no,"
                 " stored_day from main_qzpt_com order by id"),
        QStringList({ QStringLiteral("3|1|t|t|t|1|20150307"), QStringLiteral("7|1|t|t|t|2|<null>"),
            QStringLiteral("5000000042|1|t|t|t|3|20160105") }));
    QCOMPARE(serverRows(server, "select count(*) from pg_indexes where tablename = 'main_qzpt_com'"),
        QStringList { QStringLiteral("5") });
    // Each record's history says that it came with the upload of the file, by the login.
    const QString login = server.execute("select session_user").text(0, 0);
    const QString uploaded
        = QDir::toNativeSeparators(QFileInfo(RunDirectory::databaseFile(file.runDirectory())).absoluteFilePath());
    for (const qint64 id : { Q_INT64_C(3), Q_INT64_C(7), Q_INT64_C(5000000042) }) {
        const std::vector<HistoryEntry> history = PgAccess::history(server, id);
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(history[0].action, HistoryEntry::Uploaded);
        QCOMPARE(history[0].who, login);
        QCOMPARE(history[0].file, uploaded);
        QVERIFY(history[0].at.isValid());
    }
    // The upload is one entry, not one per record: an id it did not bring has none.
    QCOMPARE(serverRows(server, "select action, record_id from record_history"),
        QStringList { QStringLiteral("upload|<null>") });
    QVERIFY(PgAccess::history(server, 5).empty());

    // The next record added on the server takes the id after the highest uploaded one, and the
    // triggers are at work again: the next change number, the day of its date, its history entry.
    QCOMPARE(
        serverRows(server,
            "insert into main_qzpt_com (addtime, yps) values ('2017-2-3', '赵六') returning id, change_no, stored_day"),
        QStringList { QStringLiteral("5000000043|4|20170203") });
    QCOMPARE(serverRows(server, "select action from record_history where record_id = 5000000043"),
        QStringList { QStringLiteral("insert") });
    // A record uploaded and then changed: the change, then the upload.
    QVERIFY(server.execute("update main_qzpt_com set tel = '13900000001', addtime = '2018年5月6日' where id = 7").ok());
    const std::vector<HistoryEntry> changed = PgAccess::history(server, 7);
    QCOMPARE(changed.size(), size_t(2));
    QCOMPARE(changed[0].action, HistoryEntry::Changed);
    QCOMPARE(changed[0].changes.size(), size_t(2));
    QCOMPARE(changed[1].action, HistoryEntry::Uploaded);
    QCOMPARE(serverRows(server, "select stored_day from main_qzpt_com where id = 7"),
        QStringList { QStringLiteral("20180506") });
    // The triggers are back as they were: the stored day's works also for a session that loads as
    // a replica, which sets the others aside.
    QVERIFY(server.execute("set session_replication_role = replica").ok());
    QCOMPARE(serverRows(server, "insert into main_qzpt_com (addtime) values ('2019-1-2') returning stored_day"),
        QStringList { QStringLiteral("20190102") });
    QVERIFY(server.execute("set session_replication_role = origin").ok());

    // A viewer reads the upload in the history of a record that exists; once the record is deleted,
    // only those who may see deleted records' history do, after its deletion.
    const QString viewerLogin = m_server->createLogin(QStringLiteral("viewer"));
    QVERIFY(server.execute("grant select on main_qzpt_com, record_history to " + server.identifier(viewerLogin)).ok());
    PgConnection viewer;
    QVERIFY(viewer.open(m_server->conninfo(viewerLogin)));
    QCOMPARE(PgAccess::history(viewer, 3).size(), size_t(1));
    QVERIFY(server.execute("delete from main_qzpt_com where id = 3").ok());
    QVERIFY(PgAccess::history(viewer, 3).empty());
    const std::vector<HistoryEntry> deleted = PgAccess::history(server, 3);
    QCOMPARE(deleted.size(), size_t(2));
    QCOMPARE(deleted[0].action, HistoryEntry::Deleted);
    QCOMPARE(deleted[1].action, HistoryEntry::Uploaded);
}

void ServerUploadTest::storedDayAsTheServerReadsIt_data()
{
    QTest::addColumn<bool>("fileHoldsGbk");
    QTest::newRow("file of UTF-8 alone") << false;
    QTest::newRow("file holding GBK") << true;
}

void ServerUploadTest::storedDayAsTheServerReadsIt()
{
    // The upload works out the day of each date itself, while the server's triggers are set aside:
    // it is to be the day the server's own reading gives, for every form a date is stored in.
    QFETCH(bool, fileHoldsGbk);
    TestDatabase file;
    const QVariant null;
    const QVariantList dates { QStringLiteral("2015-03-07"), QStringLiteral("2015-3-7"), QStringLiteral("2015/03/07"),
        QStringLiteral("2015.3.7"), QStringLiteral("2015年3月7日"), TextCodec::toGbk(QStringLiteral("2015年3月7日")),
        QStringLiteral("  2015-03-07"), QStringLiteral("2015-03-07 10:30"), QStringLiteral("2015-03-07T10:30:00"),
        QStringLiteral("2015-03-07x"), QStringLiteral("2016-02-29"), QStringLiteral("2015-02-29"),
        QStringLiteral("2015-13-01"), QStringLiteral("0099-01-01"), QStringLiteral("999-1-1"),
        QStringLiteral("2015-03-07\n"),
        QByteArray("2015-03-0\0"
                   "7",
            11),
        QByteArray("2015-03-07\0", 11), QStringLiteral("20150307"), QStringLiteral("12015-03-07"),
        QStringLiteral("2015-003-07"), QStringLiteral("下周三"), QStringLiteral(""), null };
    qint64 id = 0;
    for (const QVariant &date : dates)
        QVERIFY(insertRecord(
            file.db().database(), ++id, { date, null, null, QStringLiteral("张三"), null, null, null, null, null }));
    if (fileHoldsGbk)
        QVERIFY(insertRecord(file.db().database(), ++id,
            { null, null, null, TextCodec::toGbk(QStringLiteral("李四")), null, null, null, null, null }));
    Streams s;
    PgConnection &server = m_server->admin();
    QCOMPARE(ServerUpload::run(RunDirectory::databaseFile(file.runDirectory()), server, s.out, s.err), 0);
    QCOMPARE(serverRows(server, "select count(*), count(stored_day) from main_qzpt_com"),
        QStringList { QStringLiteral("%1|14").arg(id) });
    QCOMPARE(serverRows(server,
                 "select id, addtime, stored_day, stored_date(addtime) from main_qzpt_com"
                 " where stored_day is distinct from stored_date(addtime)"),
        QStringList());
}

void ServerUploadTest::readsTheFileAsTheListDoes_data()
{
    QTest::addColumn<bool>("fileHoldsGbk");
    QTest::addColumn<QString>("shown");
    // D6 A3 CA AE: the GBK bytes of 郑十, and valid UTF-8 as well. In a file that holds other GBK
    // values they are read as GBK; in a file of UTF-8 alone they are the UTF-8 this program wrote.
    QTest::newRow("file of UTF-8 alone") << false << QStringLiteral("\u05A3\u02AE");
    QTest::newRow("file holding GBK") << true << QStringLiteral("郑十");
}

void ServerUploadTest::readsTheFileAsTheListDoes()
{
    QFETCH(bool, fileHoldsGbk);
    QFETCH(QString, shown);
    TestDatabase file;
    const QVariant null;
    QVERIFY(insertRecord(file.db().database(), 1,
        { QStringLiteral("2015-03-07"), null, null, QByteArray("\xD6\xA3\xCA\xAE"), null, null, null, null, null }));
    if (fileHoldsGbk) {
        QVERIFY(insertRecord(file.db().database(), 2,
            { QStringLiteral("2015-03-07"), null, null, TextCodec::toGbk(QStringLiteral("张三")), null, null, null,
                null, null }));
    }
    Streams s;
    PgConnection &server = m_server->admin();
    QCOMPARE(ServerUpload::run(RunDirectory::databaseFile(file.runDirectory()), server, s.out, s.err), 0);
    QCOMPARE(serverRows(server, "select yps from main_qzpt_com where id = 1"), QStringList { shown });
}

void ServerUploadTest::leavesNothingWhenItCannotFinish_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("said");
    QTest::newRow("server log holds a record") << "server record" << QStringLiteral("不是空的");
    QTest::newRow("server log holds a list name") << "server name" << QStringLiteral("不是空的");
    QTest::newRow("last record refused by the server") << "refused value" << QStringLiteral("上传失败");
    QTest::newRow("file damaged halfway") << "damaged file" << QStringLiteral("出错");
    QTest::newRow("file is no log") << "no log" << QStringLiteral("不是招聘记录文件");
    QTest::newRow("file missing") << "missing file" << QStringLiteral("找不到文件");
    QTest::newRow("no connection") << "no connection" << QStringLiteral("没有连接到服务器");
}

void ServerUploadTest::leavesNothingWhenItCannotFinish()
{
    QFETCH(QString, problem);
    QFETCH(QString, said);
    PgConnection &admin = m_server->admin();
    QVERIFY(PgSchema::ensure(admin).ok());

    // A file long enough that its records go to the server in several pieces, with lists.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hrdate.qzpt"));
    {
        QVERIFY(Database::createEmpty(path));
        Database db;
        QVERIFY(db.open(path));
        QVERIFY(fillRecords(db, 30000));
        const QVariant none;
        if (problem == "refused value")
            QVERIFY(
                insertRecord(db, 40000, { none, none, none, QStringLiteral("拒收"), none, none, none, none, none }));
    }
    QFile list(dir.filePath(QStringLiteral("主体.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(TextCodec::toGbk(QStringLiteral("远帆\r\n星海\r\n")));
    list.close();

    QString file = path;
    PgConnection unopened;
    PgConnection *server = &admin;
    if (problem == "server record")
        QVERIFY(admin.execute("insert into main_qzpt_com (yps) values ($1)", { QStringLiteral("张三") }).ok());
    if (problem == "server name")
        QVERIFY(admin.execute("insert into lookup_list values ('yys', 1, $1)", { QStringLiteral("小李") }).ok());
    if (problem == "refused value")
        QVERIFY(admin.execute("alter table main_qzpt_com add check (yps <> '拒收')").ok());
    if (problem == "damaged file")
        QVERIFY(damageTablePage(path));
    if (problem == "no log")
        file = list.fileName();
    if (problem == "missing file")
        file = dir.filePath(QStringLiteral("none.qzpt"));
    if (problem == "no connection")
        server = &unopened;

    Streams s;
    QCOMPARE(ServerUpload::run(file, *server, s.out, s.err), 1);
    QVERIFY2(s.errText.contains(said), qPrintable(s.errText));
    // What a failure leaves is said as it is: the log's tables, empty.
    if (problem == "refused value" || problem == "damaged file")
        QVERIFY2(s.errText.contains(QStringLiteral("服务器上的记录库是空的（表已建好）")), qPrintable(s.errText));
    QCOMPARE(s.outText, QString());
    const int before = problem.startsWith(QStringLiteral("server")) ? 1 : 0;
    QCOMPARE(
        admin.execute("select (select count(*) from main_qzpt_com) + (select count(*) from lookup_list)").integer(0, 0),
        before);
}

// A recruiter's upload, to a database without the log's tables (which the login may not create in
// the schema) and to a log that another login owns: refused before anything is changed, saying
// that the log's owner uploads, and who that is.
void ServerUploadTest::onlyTheOwnerUploads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hrdate.qzpt"));
    {
        QVERIFY(Database::createEmpty(path));
        Database db;
        QVERIFY(db.open(path));
        QVERIFY(fillRecords(db, 10));
    }
    PgConnection &admin = m_server->admin();
    const QString recruiter = m_server->createLogin(QStringLiteral("recruiter"));
    QVERIFY(!recruiter.isEmpty());
    // As a new database of PostgreSQL 15 is: nobody but its owner creates in the schema public.
    QVERIFY(admin.execute("revoke create on schema public from public").ok());
    for (const bool logMade : { false, true }) {
        if (logMade) {
            QVERIFY(PgSchema::ensure(admin).ok());
            const QByteArray login = admin.identifier(recruiter);
            QVERIFY(admin.execute("grant select, insert, update on main_qzpt_com, lookup_list to " + login).ok());
        }
        PgConnection server;
        QVERIFY2(server.open(m_server->conninfo(recruiter)), qPrintable(server.errorMessage()));
        Streams s;
        QCOMPARE(ServerUpload::run(path, server, s.out, s.err), 1);
        QVERIFY2(s.errText.contains(QStringLiteral("只有记录库的所有者才能上传")), qPrintable(s.errText));
        QVERIFY2(s.errText.contains(recruiter), qPrintable(s.errText));
        QVERIFY2(!s.errText.contains(QStringLiteral("表已建好")), qPrintable(s.errText));
        const PgResult tables = admin.execute("select to_regclass('main_qzpt_com') is not null");
        QCOMPARE(tables.text(0, 0), logMade ? QStringLiteral("t") : QStringLiteral("f"));
        if (logMade)
            QCOMPARE(admin.execute("select count(*) from main_qzpt_com").integer(0, 0), 0);
    }
}

QTEST_GUILESS_MAIN(ServerUploadTest)
#include "ServerUploadTest.moc"
