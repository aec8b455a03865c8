#include "PgAccess.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "PgSchema.h"
#include "TestServer.h"

#include <QFile>
#include <QtTest>

#include <map>
#include <memory>

// The levels of access and the history on a real server: what the program reads of a login's
// rights, what the server refuses whatever the program does, and what the server's triggers keep
// of a record's past, written under each login's own name.
class PgAccessTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rightsOfEachLogin_data();
    void rightsOfEachLogin();
    void serverRefuses_data();
    void serverRefuses();
    void serverStampsWhatever();
    void historyOfARecord();
    void temporaryTablesDivertNothing();
    void noLoginStallsTheOffice();

private:
    PgConnection &as(const QString &login);
    QString login(const QString &level) const { return m_logins.at(level); }

    std::unique_ptr<TestServer> m_server;
    std::map<QString, QString> m_logins; // level → login
    std::map<QString, std::unique_ptr<PgConnection>> m_connections; // login → its connection
};

void PgAccessTest::init()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    PgConnection &admin = m_server->admin();
    PgResult result = PgSchema::ensure(admin);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QFile roles(QStringLiteral(SERVER_ROLES_SCRIPT));
    QVERIFY(roles.open(QIODevice::ReadOnly));
    // Twice, as an administrator may run it again: roles that exist stay.
    for (int run = 0; run < 2; ++run) {
        result = admin.executeScript(roles.readAll());
        QVERIFY2(result.ok(), qPrintable(result.message()));
        roles.seek(0);
    }

    // A login of each level, one granted only SELECT on the records directly, one granted nothing.
    const std::pair<const char *, const char *> grants[] = {
        { "viewer", "grant recruitment_viewer to %1" },
        { "recruiter", "grant recruitment_recruiter to %1" },
        { "admin", "grant recruitment_admin to %1" },
        { "direct", "grant select on main_qzpt_com to %1" },
        { "nobody", nullptr },
    };
    for (const auto &[level, grant] : grants) {
        const QString name = m_server->createLogin(QLatin1String(level));
        QVERIFY(!name.isEmpty());
        m_logins[QLatin1String(level)] = name;
        if (grant)
            QVERIFY(
                admin.execute(QString::fromLatin1(grant).arg(QString::fromUtf8(admin.identifier(name))).toUtf8()).ok());
    }
}

void PgAccessTest::cleanup()
{
    m_connections.clear();
    m_server.reset();
}

PgConnection &PgAccessTest::as(const QString &level)
{
    std::unique_ptr<PgConnection> &connection = m_connections[login(level)];
    if (!connection) {
        connection = std::make_unique<PgConnection>();
        if (!connection->open(m_server->conninfo(login(level))))
            qWarning("%s", qPrintable(connection->errorMessage()));
    }
    return *connection;
}

void PgAccessTest::rightsOfEachLogin_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("allowed"); // the commands allowed, one letter each
    QTest::addColumn<QString>("levelName");
    QTest::addColumn<QString>("deleteTooltip");
    QTest::addColumn<QString>("changeTooltip");
    // S see, C change, I import, D delete, B back up, L lookup lists, H history
    QTest::newRow("viewer") << "viewer"
                            << "SH"
                            << "只读"
                            << "需要管理员权限"
                            << "需要招聘专员权限";
    QTest::newRow("recruiter") << "recruiter"
                               << "SCIH"
                               << "招聘专员"
                               << "需要管理员权限"
                               << "";
    QTest::newRow("admin") << "admin"
                           << "SCIDBLH"
                           << "管理员"
                           << ""
                           << "";
    // Rights granted to the login itself count as a role's do: SELECT alone on the records makes a
    // viewer of it, though without the history it is not a whole one.
    QTest::newRow("SELECT granted directly") << "direct"
                                             << "S"
                                             << "无权限"
                                             << "需要管理员权限"
                                             << "需要招聘专员权限";
    QTest::newRow("nothing granted") << "nobody"
                                     << ""
                                     << "无权限"
                                     << "需要管理员权限"
                                     << "需要招聘专员权限";
}

void PgAccessTest::rightsOfEachLogin()
{
    QFETCH(QString, level);
    QFETCH(QString, allowed);
    QFETCH(QString, levelName);
    QFETCH(QString, deleteTooltip);
    QFETCH(QString, changeTooltip);
    PgResult failure;
    const AccessRights rights = PgAccess::privileges(as(level), &failure);
    QVERIFY2(failure.ok(), qPrintable(failure.message()));
    const QString letters = QStringLiteral("SCIDBLH");
    QString got;
    for (int c = 0; c < AccessRights::CommandCount; ++c) {
        if (rights.allows(AccessRights::Command(c)))
            got += letters.at(c);
    }
    QCOMPARE(got, allowed);
    QCOMPARE(rights.level(), levelName);
    QCOMPARE(rights.denial(AccessRights::Delete), deleteTooltip);
    QCOMPARE(rights.denial(AccessRights::EditLookupLists), deleteTooltip);
    QCOMPARE(rights.denial(AccessRights::Change), changeTooltip);
}

void PgAccessTest::serverRefuses_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("allowed");
    const QByteArray insert = "insert into main_qzpt_com (yps, tel) values ('新人', '13900000000')";
    const QByteArray update = "update main_qzpt_com set bs = '已联系' where id = 1000";
    const QByteArray remove = "select main_qzpt_com_delete(1000)";
    const QByteArray listWrite = "select lookup_list_save('zt', '远帆')";
    const QByteArray historyWrite
        = "insert into record_history (record_id, at, who, action) values (1000, now(), 'x', 'insert')";
    QTest::newRow("viewer reads") << "viewer" << QByteArray("select * from main_qzpt_com") << true;
    QTest::newRow("viewer inserts") << "viewer" << insert << false;
    QTest::newRow("viewer updates") << "viewer" << update << false;
    QTest::newRow("recruiter inserts") << "recruiter" << insert << true;
    QTest::newRow("recruiter updates") << "recruiter" << update << true;
    QTest::newRow("recruiter deletes") << "recruiter" << remove << false;
    QTest::newRow("recruiter writes a lookup list") << "recruiter" << listWrite << false;
    QTest::newRow("admin deletes") << "admin" << remove << true;
    QTest::newRow("admin writes a lookup list") << "admin" << listWrite << true;
    // Nobody writes the history but the server's triggers.
    QTest::newRow("admin writes history") << "admin" << historyWrite << false;
    QTest::newRow("admin deletes history") << "admin" << QByteArray("delete from record_history") << false;
    QTest::newRow("admin changes history")
        << "admin" << QByteArray("update record_history set who = 'someone else'") << false;
    QTest::newRow("SELECT granted directly inserts") << "direct" << insert << false;
    // No level holds a privilege on a whole table that lets it lock the table against colleagues,
    // nor the import's lock, nor a lock that saves wait for, unless it may import.
    const QByteArray directDelete = "delete from main_qzpt_com where id = 1000";
    const QByteArray directListWrite = "insert into lookup_list values ('zt', 9, '远帆')";
    QTest::newRow("admin deletes directly") << "admin" << directDelete << false;
    QTest::newRow("admin writes a lookup list directly") << "admin" << directListWrite << false;
    QTest::newRow("recruiter stamps a record")
        << "recruiter" << QByteArray("insert into main_qzpt_com (yps, created_by) values ('x', 'y')") << false;
    for (const char *level : { "recruiter", "admin" }) {
        for (const char *table : { "main_qzpt_com", "lookup_list", "record_history" }) {
            for (const char *mode : { "share", "exclusive", "access exclusive" }) {
                QTest::addRow("%s locks %s in %s mode", level, table, mode)
                    << level << (QByteArray("lock table ") + table + " in " + mode + " mode") << false;
            }
        }
        QTest::addRow("%s truncates", level) << level << QByteArray("truncate main_qzpt_com") << false;
        QTest::addRow("%s makes a trigger", level)
            << level
            << QByteArray("create trigger t before insert on main_qzpt_com for each statement"
                          " execute function main_qzpt_com_notify()")
            << false;
    }
    QTest::newRow("viewer takes the import's lock")
        << "viewer" << QByteArray("select main_qzpt_com_lock_for_import()") << false;
    QTest::newRow("recruiter takes the import's lock")
        << "recruiter" << QByteArray("select main_qzpt_com_lock_for_import()") << true;
    QTest::newRow("viewer locks the import's table")
        << "viewer" << QByteArray("lock table main_qzpt_com_import in share update exclusive mode") << false;
}

void PgAccessTest::serverRefuses()
{
    QFETCH(QString, level);
    QFETCH(QByteArray, sql);
    QFETCH(bool, allowed);
    QVERIFY(m_server->admin().execute("insert into main_qzpt_com (id, yps) values (1000, '张三')").ok());
    // In a transaction, as LOCK TABLE needs one.
    PgConnection &connection = as(level);
    QVERIFY(connection.execute("begin").ok());
    const PgResult result = connection.execute(sql);
    connection.execute("rollback");
    QVERIFY2(result.ok() == allowed, qPrintable(result.message()));
    if (!allowed)
        QCOMPARE(result.error(), PgError::PermissionDenied);
}

void PgAccessTest::serverStampsWhatever()
{
    // A client that sends its own version and names is overruled by the server.
    // A login granted the whole table by hand, whose statements may name every column.
    PgConnection &admin = m_server->admin();
    const QString wholeTable = m_server->createLogin(QStringLiteral("whole"));
    m_logins[QStringLiteral("whole")] = wholeTable;
    QVERIFY(admin.execute("grant select, insert, update on main_qzpt_com to " + admin.identifier(wholeTable)).ok());
    PgConnection &recruiter = as(QStringLiteral("whole"));
    PgResult result = recruiter.execute("insert into main_qzpt_com (yps, version, created_by, created_at, changed_by)"
                                        " values ('张三', 7, 'someone', '2001-01-01', 'someone') returning id");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    const qint64 id = result.integer(0, 0);
    RecordStamp stamp = PgAccess::stamp(recruiter, id);
    QVERIFY(stamp.found);
    QCOMPARE(stamp.createdBy, wholeTable);
    QVERIFY(qAbs(stamp.createdAt.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(stamp.changedBy.isNull());
    QVERIFY(!stamp.changedAt.isValid());
    QCOMPARE(recruiter.execute("select version from main_qzpt_com where id = $1", { id }).integer(0, 0), 1);

    // A save by another login (the owner), over the version it read, that tries to set the stamps
    // as well.
    const QString owner = admin.execute("select current_user").text(0, 0);
    const QByteArray save = "update main_qzpt_com set tel = $3, version = 99, created_by = 'someone',"
                            " changed_by = 'someone', changed_at = '2001-01-01' where id = $1 and version = $2"
                            " returning version";
    result = admin.execute(save, { id, 1, QStringLiteral("13800000000") });
    QCOMPARE(result.rowCount(), 1);
    QCOMPARE(result.integer(0, 0), 2);
    stamp = PgAccess::stamp(recruiter, id);
    QCOMPARE(stamp.createdBy, wholeTable);
    QCOMPARE(stamp.changedBy, owner);
    QVERIFY(qAbs(stamp.changedAt.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(stamp.createdAt <= stamp.changedAt);

    // A save over the version that has just been replaced finds no record.
    result = recruiter.execute(save, { id, 1, QStringLiteral("13900000000") });
    QVERIFY(result.ok());
    QCOMPARE(result.rowCount(), 0);
    // A save that changes no value is no change: version and stamps stay.
    result = recruiter.execute(save, { id, 2, QStringLiteral("13800000000") });
    QCOMPARE(result.integer(0, 0), 2);
    QCOMPARE(PgAccess::stamp(recruiter, id).changedBy, owner);
    // An id stays the record's.
    QVERIFY(!admin.execute("update main_qzpt_com set id = id + 1000 where id = $1", { id }).ok());

    QVERIFY(!PgAccess::stamp(recruiter, id + 1).found);
}

namespace {

// An entry as one line: action, who, then each change as caption:before→after ("-" for none).
QString describe(const HistoryEntry &entry, const std::map<QString, QString> &names)
{
    static const char *const actions[] = { "added", "changed", "deleted" };
    QString who = entry.who;
    for (const auto &[level, login] : names) {
        if (login == entry.who)
            who = level;
    }
    QString line = QLatin1String(actions[entry.action]) + QLatin1Char(' ') + who;
    for (const HistoryEntry::FieldChange &change : entry.changes)
        line += QLatin1Char(' ') + change.caption + QLatin1Char(':')
            + (change.before.isNull() ? QStringLiteral("-") : change.before) + QStringLiteral("→")
            + (change.after.isNull() ? QStringLiteral("-") : change.after);
    return line;
}

QStringList describe(const std::vector<HistoryEntry> &entries, const std::map<QString, QString> &names)
{
    QStringList lines;
    for (const HistoryEntry &entry : entries)
        lines << describe(entry, names);
    return lines;
}

} // namespace

void PgAccessTest::historyOfARecord()
{
    PgConnection &recruiter = as(QStringLiteral("recruiter"));
    PgConnection &admin = as(QStringLiteral("admin"));
    PgConnection &viewer = as(QStringLiteral("viewer"));
    PgResult result = recruiter.execute(
        "insert into main_qzpt_com (addtime, yps, tel) values ('2016-03-07', '张三', '13800000000') returning id");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    const qint64 id = result.integer(0, 0);
    QVERIFY(recruiter.execute("insert into main_qzpt_com (yps) values ('李四')").ok());

    const QByteArray save = "update main_qzpt_com set tel = $2, bs = $3 where id = $1";
    QVERIFY(recruiter.execute(save, { id, QStringLiteral("13900000000"), QStringLiteral("改号") }).ok());
    QVERIFY(admin.execute(save, { id, QStringLiteral("13900000000"), QVariant() }).ok());
    // Saved again unchanged: no entry.
    QVERIFY(admin.execute(save, { id, QStringLiteral("13900000000"), QVariant() }).ok());

    // An import as the program runs it: the file's lines into a temporary table, then one update of
    // every record whose values differ. Both records take part; only the one that changes gets an
    // entry, the other one's line holds what it holds already.
    QVERIFY(recruiter.execute("create temporary table import (like main_qzpt_com including defaults)").ok());
    QVERIFY(recruiter
                .execute("insert into import (id, addtime, yps, tel, yndg) select id, addtime, yps, tel,"
                         " case when id = $1 then '是' else yndg end from main_qzpt_com",
                    { id })
                .ok());
    result = recruiter.execute("update main_qzpt_com r set yndg = i.yndg from import i where r.id = i.id"
                               " and r.yndg is distinct from i.yndg");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QCOMPARE(result.affectedRows(), 1);

    const QStringList lived = {
        QStringLiteral("changed recruiter 是否到岗:-→是"),
        QStringLiteral("changed admin 备注（未到岗原因）:改号→-"),
        QStringLiteral("changed recruiter 电话号码:13800000000→13900000000 备注（未到岗原因）:-→改号"),
        QStringLiteral("added recruiter"),
    };
    PgResult failure;
    QCOMPARE(describe(PgAccess::history(viewer, id, &failure), m_logins), lived);
    QVERIFY2(failure.ok(), qPrintable(failure.message()));
    const std::vector<HistoryEntry> entries = PgAccess::history(viewer, id);
    for (size_t i = 1; i < entries.size(); ++i)
        QVERIFY(entries[i - 1].at >= entries[i].at);

    // Deleted: the administrator reads it all, with the values the record had; a viewer nothing.
    QVERIFY(admin.execute("select main_qzpt_com_delete($1)", { id }).ok());
    QStringList all = lived;
    all.prepend(QStringLiteral("deleted admin 日期:2016-03-07→- 应聘者:张三→- 电话号码:13900000000→- 是否到岗:是→-"));
    QCOMPARE(describe(PgAccess::history(admin, id), m_logins), all);
    QCOMPARE(describe(PgAccess::history(viewer, id, &failure), m_logins), QStringList());
    QVERIFY(failure.ok());
    // The record that stays keeps its history for everyone.
    QCOMPARE(describe(PgAccess::history(viewer, id + 1), m_logins), QStringList { QStringLiteral("added recruiter") });

    // Empty values are left out of a deleted record's entry, as absent ones are.
    result = recruiter.execute("insert into main_qzpt_com (addtime, zt, yps, tel, bs) values ('2016-03-08', '', '王五',"
                               " '1', '') returning id");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    const qint64 empty = result.integer(0, 0);
    QVERIFY(admin.execute("select main_qzpt_com_delete($1)", { empty }).ok());
    QCOMPARE(describe(PgAccess::history(admin, empty), m_logins),
        QStringList({ QStringLiteral("deleted admin 日期:2016-03-08→- 应聘者:王五→- 电话号码:1→-"),
            QStringLiteral("added recruiter") }));
}

void PgAccessTest::temporaryTablesDivertNothing()
{
    // A login may make temporary tables of the log's names, which come first in its search path
    // and which it owns. The history is still written to the log's own table...
    PgConnection &recruiter = as(QStringLiteral("recruiter"));
    QVERIFY(recruiter.execute("create temporary table record_history (like record_history including all)").ok());
    QVERIFY(recruiter.execute("insert into main_qzpt_com (yps) values ('张三')").ok());
    PgConnection &admin = as(QStringLiteral("admin"));
    QCOMPARE(admin.execute("select count(*) from record_history").integer(0, 0), 1);
    QVERIFY(admin.execute("select main_qzpt_com_delete(id) from main_qzpt_com").ok());

    // ...and the history of deleted records stays hidden from a viewer that owns a table named as
    // the records, from which it may delete.
    PgConnection &viewer = as(QStringLiteral("viewer"));
    QVERIFY(viewer.execute("create temporary table main_qzpt_com (id integer)").ok());
    QVERIFY(viewer.execute("insert into main_qzpt_com values (1)").ok());
    QCOMPARE(viewer.execute("select count(*) from record_history").integer(0, 0), 0);
    QCOMPARE(admin.execute("select count(*) from record_history").integer(0, 0), 2);
}

// A viewer and a recruiter each take every lock they can and keep their transactions open (as
// psql lets them): a colleague still saves, deletes, imports' neighbours aside, and reads the list
// at once, where a lock that saves share or a table lock would keep them waiting until their
// limits ran out and told them the database was busy.
void PgAccessTest::noLoginStallsTheOffice()
{
    QVERIFY(m_server->admin().execute("insert into main_qzpt_com (yps, tel) values ('张三', '138')").ok());
    PgConnection &viewer = as(QStringLiteral("viewer"));
    PgConnection &recruiter = as(QStringLiteral("recruiter"));
    for (PgConnection *holder : { &viewer, &recruiter }) {
        QVERIFY(holder->execute("begin").ok());
        // The key of earlier versions' import lock, which every save shared.
        QVERIFY(holder->execute("select pg_try_advisory_lock(7307218047563015221)").ok());
        for (const QByteArray &lock : { QByteArray("select main_qzpt_com_lock_for_import()"),
                 QByteArray("lock table main_qzpt_com in access exclusive mode"),
                 QByteArray("lock table main_qzpt_com in share mode"),
                 QByteArray("lock table lookup_list in access exclusive mode"),
                 QByteArray("select * from main_qzpt_com for update") }) {
            QVERIFY(holder->execute("savepoint attempt").ok());
            if (!holder->execute(lock).ok())
                QVERIFY(holder->execute("rollback to savepoint attempt").ok());
        }
    }

    PgRecords colleague(m_server->conninfo(login(QStringLiteral("admin"))));
    QVERIFY2(colleague.openInRunDirectory(QString()), qPrintable(colleague.errorMessage()));
    Record added;
    added.applicant = QStringLiteral("李四");
    added.telephone = QStringLiteral("139");
    const StoreResult<> saved = colleague.insert(added);
    QVERIFY2(saved.ok(), qPrintable(QString::number(int(saved.fault()))));
    int rows = 0;
    const ViewReading reading = colleague.readView(RecordView(), {}, [&rows](const StoredRow &) { ++rows; });
    QVERIFY(reading.ok);
    QCOMPARE(rows, 2);
    const StoreResult<QString> list = colleague.lookupListText(QStringLiteral("主体"));
    QVERIFY(list.ok());
    const StoreResult<RecordIds> found = colleague.findPair(QStringLiteral("李四"), QStringLiteral("139"));
    QVERIFY(found.ok() && found->size() == 1);
    QVERIFY(colleague.remove(found->front()).ok());
    for (PgConnection *holder : { &viewer, &recruiter })
        QVERIFY(holder->execute("rollback").ok());
}
QTEST_GUILESS_MAIN(PgAccessTest)
#include "PgAccessTest.moc"
