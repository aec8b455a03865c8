#include "TestDatabase.h"

#include "Database.h"
#include "OtherProgram.h"
#include "RecordStore.h"
#include "RunDirectory.h"

#include <QFile>
#include <QThread>
#include <QVariant>

#ifdef RECRUITMENT_TESTS_WITH_SERVER
#include "PgRecords.h"
#include "TestServer.h"

#include <QMutex>

#include <vector>
#endif

namespace {
// SQL that both stores understand.
const char fillSql[]
    = "with recursive c(x) as (select 1 union all select x + 1 from c where x < ?) "
      "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
      "select '2015-03-07', '远帆', '小李', '应聘者' || x, '138' || x, '刘经理', '是', '备注' || x, '否' "
      "from c";
}

bool fillRecords(TestFile &db, int count)
{
    return db.execute(QString::fromUtf8(fillSql), { count });
}

bool fillRecords(Database &db, int count)
{
    return db.execute(QString::fromUtf8(fillSql), { count });
}

bool damageTablePage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    const qint64 pageSize = 1024;
    // Type byte 13 begins a leaf page of a table.
    for (qint64 page = bytes.size() / pageSize / 2; page < bytes.size() / pageSize; ++page) {
        if (bytes.at(page * pageSize) == 13) {
            return file.seek(page * pageSize) && file.write(QByteArray(pageSize, '\xA5')) == pageSize;
        }
    }
    return false;
}

#ifdef RECRUITMENT_TESTS_WITH_SERVER

namespace {

// The server's databases of this test program, each used by one store at a time. Making a database
// and the log's tables in it takes longer than most cases, so the stores of one program take them
// in turn, each emptied first; a store made while another lives (an export's source and the target
// it is read into) gets one of its own. They are dropped when the program ends.
struct ServerPool {
    QMutex mutex;
    std::vector<std::unique_ptr<TestServer>> free;
};

ServerPool &serverPool()
{
    static ServerPool pool;
    return pool;
}

// The server numbers its values $1, $2 ...: each ? outside a quoted text becomes the next of them.
QByteArray numberedValues(const QString &sql)
{
    QString numbered;
    bool quoted = false;
    int next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            numbered += QStringLiteral("$%1").arg(++next);
        else
            numbered += c;
    }
    return numbered.toUtf8();
}

} // namespace

struct TestDatabase::Server {
    std::unique_ptr<TestServer> server;
    std::unique_ptr<PgRecords> records;

    ~Server()
    {
        records.reset();
        if (server && server->problem().isEmpty()) {
            QMutexLocker locker(&serverPool().mutex);
            serverPool().free.push_back(std::move(server));
        }
    }
};

#else

struct TestDatabase::Server { };

#endif

bool TestDatabase::onServer()
{
    return qEnvironmentVariable("RECRUITMENT_TEST_STORE") == QLatin1String("server");
}

TestDatabase::TestDatabase(FileOpening opening)
{
    if (!onServer()) {
        if (opening == FileOpening::Now)
            m_db.openInRunDirectory(m_dir.path());
        return;
    }
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    m_server = std::make_unique<Server>();
    {
        QMutexLocker locker(&serverPool().mutex);
        if (!serverPool().free.empty()) {
            m_server->server = std::move(serverPool().free.back());
            serverPool().free.pop_back();
        }
    }
    if (!m_server->server)
        m_server->server = std::make_unique<TestServer>();
    if (!m_server->server->problem().isEmpty())
        qFatal("%s", qPrintable(m_server->server->problem()));
    m_server->records = std::make_unique<PgRecords>(m_server->server->conninfo());
    if (!m_server->records->openInRunDirectory(m_dir.path()))
        qFatal("%s", qPrintable(m_server->records->errorMessage()));
    const PgResult emptied
        = m_server->server->admin().execute("truncate main_qzpt_com, lookup_list, record_history restart identity");
    if (!emptied.ok())
        qFatal("%s", qPrintable(emptied.message()));
#else
    qFatal("this build of the tests has no server store");
#endif
}

struct TestDatabase::Keeper {
    std::unique_ptr<OtherProgram> file;
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    std::unique_ptr<PgConnection> session;
#endif
};

TestDatabase::~TestDatabase() = default;

bool TestDatabase::keepOut(Keep keep)
{
    m_keeper = std::make_unique<Keeper>();
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server) {
        m_keeper->session = std::make_unique<PgConnection>();
        PgConnection &session = *m_keeper->session;
        return session.open(m_server->server->conninfo()) && session.execute("begin").ok()
            && session
                   .execute(keep == Keep::Writers ? "lock table main_qzpt_com in exclusive mode"
                                                  : "lock table main_qzpt_com in access exclusive mode")
                   .ok();
    }
#endif
    m_keeper->file = std::make_unique<OtherProgram>(RunDirectory::databaseFile(runDirectory()));
    return m_keeper->file->run(
        keep == Keep::Writers ? QStringLiteral("begin immediate") : QStringLiteral("begin exclusive"));
}

void TestDatabase::release()
{
    // Closing the other connection ends its transaction.
    m_keeper.reset();
}

QString TestDatabase::serverConninfo() const
{
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server)
        return m_server->server->conninfo();
#endif
    return QString();
}

std::unique_ptr<RecordStore> TestDatabase::openAsViewer()
{
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (!m_server)
        return nullptr;
    TestServer &server = *m_server->server;
    // The server's database serves the test program's stores in turn: each viewer is a login of its own.
    static int viewers = 0;
    const QString login = server.createLogin(QStringLiteral("viewer%1").arg(++viewers));
    if (login.isEmpty())
        return nullptr;
    PgConnection &admin = server.admin();
    // SELECT on the records alone: what the viewer's role grants of them, and so what the login reads.
    if (!admin.execute("grant select on main_qzpt_com to " + admin.identifier(login)).ok())
        return nullptr;
    auto viewer = std::make_unique<PgRecords>(server.conninfo(login));
    if (!viewer->openInRunDirectory(m_dir.path()))
        return nullptr;
    return viewer;
#else
    return nullptr;
#endif
}

RecordStore &TestDatabase::records()
{
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server)
        return *m_server->records;
#endif
    return m_db.store();
}

bool TestDatabase::execute(const QString &sql, const QVariantList &values)
{
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server)
        return m_server->server->admin().execute(numberedValues(sql), values).ok();
#endif
    return m_db.execute(sql, values);
}

int TestDatabase::insert(const TestRecord &r)
{
    const auto value = [](const QString &s) { return s.isNull() ? QVariant() : QVariant(s); };
    const QVariantList values { value(r.addtime), value(r.zt), value(r.yys), value(r.yps), value(r.tel), value(r.msr),
        value(r.yndg), value(r.bs), value(r.yngs) };
    const QString insert = QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                          "values(?,?,?,?,?,?,?,?,?)");
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server) {
        const PgResult added
            = m_server->server->admin().execute(numberedValues(insert + QStringLiteral(" returning id")), values);
        return added.ok() && added.rowCount() == 1 ? int(added.integer(0, 0)) : -1;
    }
#endif
    m_db.execute(insert, values);
    return int(m_db.number(QStringLiteral("select max(id) as id from main_qzpt_com")));
}

QStringList TestDatabase::rows(const QString &sql, const QVariantList &values)
{
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server) {
        QStringList result;
        const PgResult read = m_server->server->admin().execute(numberedValues(sql), values);
        if (!read.ok())
            return { QStringLiteral("<not open>"), read.message() };
        for (int r = 0; r < read.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < read.columnCount(); ++c)
                cells << read.text(r, c);
            result << cells.join(QLatin1Char('|'));
        }
        return result;
    }
#endif
    return m_db.rows(sql, values);
}

bool TestDatabase::fill(int count)
{
    return execute(QString::fromUtf8(fillSql), { count });
}

int TestDatabase::count(const QString &where)
{
    const QStringList counted = rows(QStringLiteral("select count(*) from main_qzpt_com") + where);
    return counted.size() == 1 ? counted.first().toInt() : -1;
}

void TestDatabase::hold(int milliseconds, std::atomic<bool> &held)
{
#ifdef RECRUITMENT_TESTS_WITH_SERVER
    if (m_server) {
        PgConnection other;
        if (other.open(m_server->server->conninfo()) && other.execute("begin").ok()
            && other.execute("lock table main_qzpt_com in access exclusive mode").ok()) {
            held = true;
            QThread::msleep(milliseconds);
            other.execute("commit");
        }
        held = true;
        return;
    }
#endif
    m_db.holdWhile([&] {
        held = true;
        QThread::msleep(milliseconds);
    });
}

bool TestDatabase::dropTable()
{
    // On the server the history's read policy refers to the table; the next store made in the
    // database makes both again.
    return execute(
        onServer() ? QStringLiteral("drop table main_qzpt_com cascade") : QStringLiteral("drop table main_qzpt_com"));
}

qint64 TestDatabase::writtenRecords()
{
    // The file counts the rows its connection's statements changed; the server numbers every
    // insert and update of a record from one sequence, whichever connection ran it.
    const QStringList written = rows(onServer()
            ? QStringLiteral("select case when is_called then last_value else 0 end from main_qzpt_com_changes")
            : QStringLiteral("select total_changes()"));
    return written.size() == 1 ? written.first().toLongLong() : -1;
}
