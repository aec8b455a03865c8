#include "PgSchema.h"
#include "PgConnection.h"
#include "TestServer.h"
#include "TextCodec.h"

#include "PgRecords.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>

// The log's schema on a real server: created once whoever asks, usable by a login that may only
// read, and sorting texts as the single-user program does.
class PgSchemaTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ensureCreatesOnce();
    void recordsCarryWhoAndWhen();
    void readerOpensButCannotCreate();
    void programsCreatingAtOnce();
    void idsAreTheServers();
    void upgradesEachRelease_data();
    void upgradesEachRelease();
    void newerLogIsLeftAlone();
    void sortKeyOrdersAsTheFile();
    void sortKeyOfEveryCharacter();

private:
    std::unique_ptr<TestServer> m_server;
};

void PgSchemaTest::init()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    m_server = std::make_unique<TestServer>(); // a new, empty database for each test
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
}

void PgSchemaTest::cleanup()
{
    m_server.reset();
}

void PgSchemaTest::ensureCreatesOnce()
{
    PgConnection &db = m_server->admin();
    QVERIFY(!PgSchema::exists(db));
    PgResult result = PgSchema::ensure(db);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QVERIFY(PgSchema::exists(db));
    // The file's columns first, as every statement names them, then what a team adds.
    QCOMPARE(db.execute("select string_agg(column_name, ',' order by ordinal_position) from information_schema.columns "
                        "where table_name = 'main_qzpt_com' and ordinal_position <= $1",
                        { 1 + RecordFields::Count })
                 .text(0, 0),
        QStringLiteral("id,") + QString::fromLatin1(RecordFields::columnList()));
    QVERIFY(db.execute("insert into main_qzpt_com (yps, tel) values ($1, $2)",
                  { QStringLiteral("张三"), QStringLiteral("13800000000") })
                .ok());
    QVERIFY(
        db.execute("insert into lookup_list values ($1, $2, $3)", { QStringLiteral("zt"), 1, QStringLiteral("远帆") })
            .ok());
    const QByteArray table = db.execute("select 'main_qzpt_com'::regclass::oid").bytes(0, 0);

    // Again through the program and again by hand: the records stay, the table stays the same one.
    result = PgSchema::ensure(db);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    result = db.executeScript("begin;\n" + PgSchema::script() + "\ncommit;");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QCOMPARE(db.execute("select 'main_qzpt_com'::regclass::oid").bytes(0, 0), table);
    QCOMPARE(db.execute("select yps from main_qzpt_com").text(0, 0), QStringLiteral("张三"));
    QCOMPARE(db.execute("select count(*) from lookup_list").integer(0, 0), 1);
}

void PgSchemaTest::recordsCarryWhoAndWhen()
{
    PgConnection &admin = m_server->admin();
    QVERIFY(PgSchema::ensure(admin).ok());
    const QString recruiter = m_server->createLogin(QStringLiteral("recruiter"));
    QVERIFY(admin.execute("grant select, insert on main_qzpt_com to " + admin.identifier(recruiter)).ok());

    PgConnection db;
    QVERIFY(db.open(m_server->conninfo(recruiter)));
    const PgResult added = db.execute("insert into main_qzpt_com (addtime, yps) values ($1, $2)"
                                      " returning id, version, created_by, created_at is not null,"
                                      " changed_by, changed_at",
        { QStringLiteral("2015-03-07"), QStringLiteral("李四") });
    QVERIFY2(added.ok(), qPrintable(added.message()));
    QVERIFY(added.integer(0, 0) > 0);
    QCOMPARE(added.integer(0, 1), 1);
    QCOMPARE(added.text(0, 2), recruiter);
    QCOMPARE(added.bytes(0, 3), QByteArray("t"));
    QVERIFY(added.isNull(0, 4));
    QVERIFY(added.isNull(0, 5));

    // A log moved from a file keeps its ids; the server's own ids then go on above them.
    QVERIFY(admin.execute("insert into main_qzpt_com (id, yps) values (1000, $1)", { QStringLiteral("王五") }).ok());
    QVERIFY(admin.execute("select setval(pg_get_serial_sequence('main_qzpt_com', 'id'), 1000)").ok());
    QCOMPARE(db.execute("insert into main_qzpt_com (yps) values ($1) returning id", { QStringLiteral("赵六") })
                 .integer(0, 0),
        1001);
}

void PgSchemaTest::readerOpensButCannotCreate()
{
    const QString viewer = m_server->createLogin(QStringLiteral("viewer"));
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo(viewer)));
    PgResult result = PgSchema::ensure(db);
    QCOMPARE(result.error(), PgError::PermissionDenied);
    QVERIFY(!PgSchema::exists(db)); // nothing half-made

    PgConnection &admin = m_server->admin();
    QVERIFY(PgSchema::ensure(admin).ok());
    QVERIFY(admin.execute("grant select on main_qzpt_com, lookup_list to " + admin.identifier(viewer)).ok());
    result = PgSchema::ensure(db);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QVERIFY(db.execute("select count(*) from main_qzpt_com").ok());
}

void PgSchemaTest::programsCreatingAtOnce()
{
    // Several programs find the log missing at the same moment and all create it: each of them
    // succeeds, which two CREATE TABLE IF NOT EXISTS racing each other do not.
    const int programs = 4;
    std::vector<std::unique_ptr<PgConnection>> connections;
    for (int i = 0; i < programs; ++i) {
        connections.push_back(std::make_unique<PgConnection>());
        QVERIFY(connections.back()->open(m_server->conninfo()));
    }
    for (int round = 0; round < 5; ++round) {
        std::vector<PgResult> results(programs);
        std::vector<std::thread> threads;
        for (int i = 0; i < programs; ++i)
            threads.emplace_back([&, i] { results[size_t(i)] = PgSchema::ensure(*connections[size_t(i)]); });
        for (std::thread &t : threads)
            t.join();
        for (const PgResult &result : results)
            QVERIFY2(result.ok(), qPrintable(result.message()));
        QVERIFY(PgSchema::exists(m_server->admin()));
        QVERIFY(m_server->admin()
                    .executeScript("drop table record_history; drop table main_qzpt_com;"
                                   " drop table lookup_list; drop function gbk_key(text);")
                    .ok());
    }
}

void PgSchemaTest::idsAreTheServers()
{
    // A recruiter adds records with the ids the server gives, never one of their own: not one that a
    // deleted record had (its history would become the new record's), not one ahead of the server's.
    PgConnection &admin = m_server->admin();
    QVERIFY(PgSchema::ensure(admin).ok());
    const QString recruiter = m_server->createLogin(QStringLiteral("recruiter"));
    QVERIFY(
        admin.execute("grant select, insert, update, delete on main_qzpt_com to " + admin.identifier(recruiter)).ok());
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo(recruiter)));
    const qint64 gone = db.execute("insert into main_qzpt_com (yps) values ('甲') returning id").integer(0, 0);
    QVERIFY(gone > 0);
    QVERIFY(db.execute("delete from main_qzpt_com where id = $1", { gone }).ok());

    const struct {
        const char *what;
        QByteArray sql;
        QVariantList values;
    } tries[] = {
        { "a deleted record's id", "insert into main_qzpt_com (id, yps) values ($1, '乙')", { gone } },
        { "an id ahead of the server's", "insert into main_qzpt_com (id, yps) values ($1, '丙')", { gone + 1 } },
        { "overriding the server", "insert into main_qzpt_com (id, yps) overriding system value values ($1, '丁')",
            { gone + 2 } },
    };
    for (const auto &attempt : tries) {
        const PgResult refused = db.execute(attempt.sql, attempt.values);
        QVERIFY2(!refused.ok(), attempt.what);
        QCOMPARE(refused.error(), PgError::PermissionDenied);
    }
    // COPY writes the ids it is given, as an insert that overrides the server: refused all the same.
    PgConnection fresh;
    QVERIFY(fresh.open(m_server->conninfo(recruiter)));
    PgResult copied = fresh.beginCopy("copy main_qzpt_com (id, yps) from stdin");
    QVERIFY(copied.ok());
    QVERIFY(fresh.putCopyData(QByteArray::number(gone) + "\t戊\n"));
    copied = fresh.endCopy();
    QVERIFY(!copied.ok());

    // The server's own ids go on as if nothing had been tried.
    const PgResult added = db.execute("insert into main_qzpt_com (yps) values ('己') returning id");
    QVERIFY2(added.ok(), qPrintable(added.message()));
    QVERIFY(added.integer(0, 0) > gone);
    QCOMPARE(db.execute("select count(*) from main_qzpt_com").integer(0, 0), 1);
    QCOMPARE(admin.execute("select count(*) from record_history where record_id = $1", { gone }).integer(0, 0), 2);
}

void PgSchemaTest::upgradesEachRelease_data()
{
    // The schema of every released program, as it made logs then.
    QTest::addColumn<QString>("release");
    const QDir releases(QStringLiteral(SCHEMA_RELEASES));
    for (const QString &name : releases.entryList({ QStringLiteral("release-*.sql") }))
        QTest::newRow(qPrintable(name)) << releases.filePath(name);
    QVERIFY(!releases.entryList({ QStringLiteral("release-*.sql") }).isEmpty());
}

void PgSchemaTest::upgradesEachRelease()
{
    QFETCH(QString, release);
    QFile script(release);
    QVERIFY(script.open(QIODevice::ReadOnly));
    PgConnection &admin = m_server->admin();
    PgResult result = admin.executeScript("begin;\n" + script.readAll() + "\ncommit;");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QVERIFY(PgSchema::versionOf(admin) >= 1);
    QVERIFY(PgSchema::versionOf(admin) < PgSchema::version());
    QVERIFY(admin.execute("insert into main_qzpt_com (id, addtime, yps, tel) values (7, '2015-03-07', '张三', '138')")
                .ok());
    QVERIFY(admin.execute("update main_qzpt_com set bs = '已约' where id = 7").ok());
    QVERIFY(admin.execute("insert into lookup_list values ('zt', 1, '远帆')").ok());
    const QString recruiter = m_server->createLogin(QStringLiteral("recruiter"));
    QVERIFY(admin.execute("grant select, insert, update on main_qzpt_com to " + admin.identifier(recruiter)).ok());

    // A recruiter may not change the log's tables: told who may, and the log stays as it was.
    const int before = PgSchema::versionOf(admin);
    {
        PgRecords refused(m_server->conninfo(recruiter));
        QVERIFY(!refused.openInRunDirectory(QString()));
        const QString owner = admin.execute("select current_user").text(0, 0);
        QVERIFY2(refused.errorMessage().contains(QStringLiteral("较早的版本（第%1版）").arg(before)),
            qPrintable(refused.errorMessage()));
        QVERIFY2(refused.errorMessage().contains(owner), qPrintable(refused.errorMessage()));
        QCOMPARE(PgSchema::versionOf(admin), before);
    }

    // The owner's program brings it up to date, the records and their history kept.
    {
        PgRecords owner(m_server->conninfo());
        QVERIFY2(owner.openInRunDirectory(QString()), qPrintable(owner.errorMessage()));
    }
    QCOMPARE(PgSchema::versionOf(admin), PgSchema::version());
    QCOMPARE(admin.execute("select yps || bs from main_qzpt_com where id = 7").text(0, 0), QStringLiteral("张三已约"));
    QCOMPARE(admin.execute("select count(*) from record_history where record_id = 7").integer(0, 0), 2);
    // The day of each record's date, which the date ranges read, without a change of the record.
    QCOMPARE(admin.execute("select stored_day || '|' || version from main_qzpt_com where id = 7").text(0, 0),
        QStringLiteral("20150307|2"));
    QCOMPARE(admin.execute("select name from lookup_list").text(0, 0), QStringLiteral("远帆"));
    // What the new version adds works: the recruiter opens it now, and its own id is refused.
    PgRecords opened(m_server->conninfo(recruiter));
    QVERIFY2(opened.openInRunDirectory(QString()), qPrintable(opened.errorMessage()));
    PgConnection db;
    QVERIFY(db.open(m_server->conninfo(recruiter)));
    QCOMPARE(db.execute("insert into main_qzpt_com (id, yps) values (3, '李四')").error(), PgError::PermissionDenied);
    const PgResult added = db.execute("insert into main_qzpt_com (yps) values ('李四') returning id");
    QVERIFY2(added.ok(), qPrintable(added.message()));
    // Ids past 32 bits, with their history.
    QVERIFY(admin.execute("select setval(pg_get_serial_sequence('main_qzpt_com', 'id'), 5000000000)").ok());
    const PgResult large = db.execute("insert into main_qzpt_com (yps) values ('王五') returning id");
    QVERIFY2(large.ok(), qPrintable(large.message()));
    QCOMPARE(large.integer(0, 0), Q_INT64_C(5000000001));
    QCOMPARE(admin.execute("select count(*) from record_history where record_id = 5000000001").integer(0, 0), 1);
    // The recruiter's grant on the whole table became one on the record's columns: it still saves
    // and may import, but no longer locks the table against its colleagues.
    QVERIFY(db.execute("update main_qzpt_com set bs = '改' where id = $1", { large.integer(0, 0) }).ok());
    QVERIFY(db.execute("begin").ok());
    QCOMPARE(db.execute("lock table main_qzpt_com in access exclusive mode").error(), PgError::PermissionDenied);
    QVERIFY(db.execute("rollback").ok());
    QVERIFY(opened.rights().allows(AccessRights::Import));
    QVERIFY(!opened.rights().allows(AccessRights::Delete));
}

void PgSchemaTest::newerLogIsLeftAlone()
{
    // A log that a later program made: this one says which to install and changes nothing.
    PgConnection &admin = m_server->admin();
    QVERIFY(PgSchema::ensure(admin).ok());
    const int later = PgSchema::version() + 1;
    QVERIFY(admin
                .execute(QByteArray("create or replace function recruitment_schema_version() returns integer "
                                    "language sql immutable return ")
                    + QByteArray::number(later))
                .ok());
    PgRecords program(m_server->conninfo());
    QVERIFY(!program.openInRunDirectory(QString()));
    QVERIFY2(program.errorMessage().contains(QStringLiteral("较新的版本（第%1版）").arg(later)),
        qPrintable(program.errorMessage()));
    QVERIFY(program.errorMessage().contains(QStringLiteral("请安装最新版")));
    QCOMPARE(PgSchema::versionOf(admin), later);
}

namespace {

QByteArray fileSortKey(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray key;
    TextCodec::appendSortKey(utf8.constData(), utf8.size(), key, TextCodec::StoredFile::Utf8Only);
    return key;
}

} // namespace

void PgSchemaTest::sortKeyOrdersAsTheFile()
{
    PgConnection &db = m_server->admin();
    QVERIFY(PgSchema::ensure(db).ok());
    const QStringList names = QString::fromUtf16(u"张三 李四 王五 赵六 钱七 孙八 周九 吴十 郑十一 王小明 王晓明 "
                                                 u"欧阳修 诸葛亮 司马懿 上官婉儿 阿斌 艾伦 安娜 白雪 包拯 "
                                                 u"曾国藩 单田芳 乐嘉 仇英 解缙 朴树 区永 查良镛 "
                                                 u"Zhang Li li 123 １２３ 李4 李A 李a 张-三 张·三 "
                                                 u"喆 镕 堃 昇 𠀀 😀 é ḿ Ünal 甲乙丙 〇")
                                  .split(QLatin1Char(' '));
    for (const QString &name : names)
        QVERIFY(db.execute("insert into main_qzpt_com (yps) values ($1)", { name }).ok());
    const PgResult sorted = db.execute("select yps from main_qzpt_com order by gbk_key(yps)");
    QStringList serverOrder;
    for (int row = 0; row < sorted.rowCount(); ++row)
        serverOrder << sorted.text(row, 0);

    QStringList fileOrder = names;
    std::stable_sort(fileOrder.begin(), fileOrder.end(),
        [](const QString &a, const QString &b) { return fileSortKey(a) < fileSortKey(b); });
    QCOMPARE(serverOrder, fileOrder);
}

void PgSchemaTest::sortKeyOfEveryCharacter()
{
    // Every character of the Basic Multilingual Plane and a sample beyond it: the server's key is
    // the file's key, byte for byte.
    PgConnection &db = m_server->admin();
    QVERIFY(PgSchema::ensure(db).ok());
    QStringList differing;
    int compared = 0;
    std::pair<QByteArray, QByteArray> byteOrderMarkKeys;
    const PgResult keys = db.readChunks("select i, encode(gbk_key(chr(i)), 'hex') from generate_series(1, 1114111) i"
                                        " where (i < 55296 or i > 57343) and (i < 65536 or i % 97 = 0)",
        {}, 8192, [&](const PgResult &chunk, int row) {
            const char32_t codePoint = char32_t(chunk.integer(row, 0));
            // Not through fromUcs4, which takes a leading U+FEFF for a byte order mark and drops it.
            QString character;
            if (QChar::requiresSurrogates(codePoint))
                character = QString(QChar(QChar::highSurrogate(codePoint))) + QChar(QChar::lowSurrogate(codePoint));
            else
                character = QString(QChar(char16_t(codePoint)));
            ++compared;
            const QByteArray fileKey = fileSortKey(character).toHex();
            if (codePoint == 0xFEFF) {
                byteOrderMarkKeys = { chunk.bytes(row, 1), fileKey };
                return true;
            }
            if (chunk.bytes(row, 1) != fileKey && differing.size() < 20)
                differing << QStringLiteral("U+%1 server %2 file %3")
                                 .arg(quint32(codePoint), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(chunk.bytes(row, 1)), QString::fromLatin1(fileKey));
            return true;
        });
    QVERIFY2(keys.ok(), qPrintable(keys.message()));
    QVERIFY(compared > 60000);
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral("; "))));
    // A value that begins with U+FEFF: the file's key leaves that character out (the UTF-8 reading
    // on its way to the codec takes it for a byte order mark), the server's keeps it.
    QEXPECT_FAIL("", "the file's sort key drops a leading U+FEFF", Continue);
    QCOMPARE(byteOrderMarkKeys.first, byteOrderMarkKeys.second);
}

QTEST_GUILESS_MAIN(PgSchemaTest)
#include "PgSchemaTest.moc"
