#include "Database.h"
#include "FileSizeLimit.h"
#include "SingleUserFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <limits>
#include <optional>

// The file is written page by page, not through SQLite: SQLite itself is the judge of it here.
// Every file must pass SQLite's integrity check, read back as the records written, hold the same
// values SQLite would have stored for them, and take later changes through SQLite.
namespace {

using Value = std::optional<QByteArray>; // nullopt: NULL

struct Row {
    qint64 id = 0;
    std::array<Value, RecordFields::Count> fields;
};

StoredRow stored(const Row &row)
{
    StoredRow out;
    out.id = row.id;
    // An empty text is a view of no bytes somewhere; only a view of nowhere is NULL.
    for (size_t f = 0; f < row.fields.size(); ++f)
        out.fields[f] = row.fields[f] ? QByteArrayView(row.fields[f]->constData(), row.fields[f]->size())
                                      : QByteArrayView();
    return out;
}

Row rowOf(qint64 id, const QByteArray &date, const QByteArray &remark)
{
    Row row;
    row.id = id;
    row.fields[RecordFields::Date] = date;
    row.fields[RecordFields::Entity] = QByteArray("远帆公司");
    row.fields[RecordFields::Inviter] = QByteArray("李四");
    row.fields[RecordFields::Applicant] = QByteArray("张三") + QByteArray::number(id);
    row.fields[RecordFields::Telephone] = QByteArray("138") + QByteArray::number(id);
    row.fields[RecordFields::Interviewer] = std::nullopt;
    row.fields[RecordFields::Arrived] = QByteArray("是");
    row.fields[RecordFields::Remark] = remark;
    row.fields[RecordFields::FollowedUp] = QByteArray();
    return row;
}

class Sqlite {
public:
    explicit Sqlite(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                nullptr)
            != SQLITE_OK)
            qWarning("cannot open %s", qPrintable(path));
    }
    ~Sqlite() { sqlite3_close(m_db); }

    bool exec(const QByteArray &sql) { return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Each row's columns, quoted by SQLite, with the type of each.
    QStringList rows(const QByteArray &sql)
    {
        QStringList out;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            return { QString::fromUtf8(sqlite3_errmsg(m_db)) };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            out << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
        return out;
    }

    bool insert(const Row &row)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db,
            "insert into main_qzpt_com (id,addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values(?,?,?,?,?,?,?,?,?,?)", -1,
            &statement, nullptr);
        sqlite3_bind_int64(statement, 1, row.id);
        for (int f = 0; f < RecordFields::Count; ++f) {
            if (row.fields[size_t(f)])
                sqlite3_bind_text(statement, f + 2, row.fields[size_t(f)]->constData(),
                    int(row.fields[size_t(f)]->size()), SQLITE_TRANSIENT);
        }
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return ok;
    }

private:
    sqlite3 *m_db = nullptr;
};

const QByteArray everything = "select id, typeof(addtime), quote(addtime), quote(zt), quote(yys), quote(yps), "
                              "quote(tel), quote(msr), quote(yndg), quote(bs), quote(yngs) from main_qzpt_com order by id";

bool write(const QString &path, const std::vector<Row> &rows)
{
    SingleUserFile file(path);
    if (!file.begin())
        return false;
    for (const Row &row : rows) {
        if (!file.add(stored(row)))
            return false;
    }
    return file.finish();
}

// What SQLite stores for the same rows, inserted one by one into the single-user program's own
// empty database.
QStringList storedBySqlite(const QString &path, const std::vector<Row> &rows)
{
    Sqlite db(path);
    db.exec(Database::emptyDatabaseScript());
    db.exec("begin");
    for (const Row &row : rows)
        db.insert(row);
    db.exec("commit");
    return db.rows(everything);
}

QByteArray remarkOf(int bytes)
{
    // Chinese of three bytes each, then Latin letters for the rest.
    QByteArray remark;
    while (remark.size() + 3 <= bytes / 2)
        remark += "备";
    while (remark.size() < bytes)
        remark += char('a' + remark.size() % 26);
    return remark;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Row>)

class SingleUserFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void holdsWhatSqliteWouldStore_data();
    void holdsWhatSqliteWouldStore();
    void treesOfEveryShape();
    void refusesAnIdOutOfOrder();
    void aFullDiskLeavesTheOldFile();

private:
    QTemporaryDir m_dir;
};

void SingleUserFileTest::holdsWhatSqliteWouldStore_data()
{
    QTest::addColumn<std::vector<Row>>("rows");

    QTest::newRow("no record") << std::vector<Row>();
    QTest::newRow("one record") << std::vector<Row> { rowOf(7, "2015-03-07", "备注") };

    std::vector<Row> ids;
    const qint64 min = std::numeric_limits<qint64>::min();
    const qint64 max = std::numeric_limits<qint64>::max();
    for (const qint64 id : { min, min + 1, qint64(-8388609), qint64(-129), qint64(-1), qint64(0), qint64(1),
             qint64(2), qint64(127), qint64(128), qint64(32767), qint64(32768), qint64(8388608), qint64(2147483648),
             qint64(0x7fffffffffff), qint64(0x800000000000), qint64(1) << 56, max - 1, max })
        ids.push_back(rowOf(id, "2015-03-07", "各种宽度的编号"));
    QTest::newRow("ids of every width") << ids;

    // The date column stores what reads as a number as a number, as SQLite would.
    std::vector<Row> dates;
    qint64 id = 0;
    for (const char *date : { "2015-03-07", "2015/3/7", "2015-03-07 09:30:00", "", " ", "2015", " 2015 ", "+12",
             "-0", "0", "1", "2015.0", "2015.5", "1e3", "1E-3", ".5", "5.", ".", "-", "e", "1e", "0x10", "00012",
             "9223372036854775807", "9223372036854775808", "-9223372036854775809", "1e400", "12\t", "1 2",
             "2015-3-7", "二〇一五年", "1e+", " -1.5E-3 ", "+.5e2", "1 ", "2015-03", "20150307" }) {
        dates.push_back(rowOf(++id, date, QByteArray()));
    }
    Row nothing;
    nothing.id = ++id;
    dates.push_back(nothing);
    QTest::newRow("dates as SQLite stores them") << dates;

    // Records of every length about the leaf's limit and its overflow pages' borders: the part kept
    // on the leaf is chosen by the record's length.
    std::vector<Row> remarks;
    for (int bytes = 800; bytes < 3400; ++bytes)
        remarks.push_back(rowOf(bytes, "2016-01-01", remarkOf(bytes)));
    remarks.push_back(rowOf(5000, "2016-01-01", remarkOf(100000)));
    QTest::newRow("remarks over the page") << remarks;

    // Enough records for three levels in both trees.
    std::vector<Row> many;
    for (qint64 i = 1; i <= 200000; ++i)
        many.push_back(rowOf(i * 3, "2017-05-06", i % 10 == 0 ? remarkOf(int(i % 1500)) : QByteArray("短")));
    QTest::newRow("two hundred thousand records") << many;
}

void SingleUserFileTest::holdsWhatSqliteWouldStore()
{
    QFETCH(std::vector<Row>, rows);
    const QString path = m_dir.filePath(QStringLiteral("written.qzpt"));
    QVERIFY(write(path, rows));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    const QString inserted = m_dir.filePath(QStringLiteral("inserted.qzpt"));
    QFile::remove(inserted);
    const QStringList expected = storedBySqlite(inserted, rows);
    QCOMPARE(expected.size(), qsizetype(rows.size()));

    Sqlite written(path);
    QCOMPARE(written.rows("pragma integrity_check"), QStringList { QStringLiteral("ok") });
    QCOMPARE(written.rows(everything), expected);
    // The id index finds every record, and only those.
    QCOMPARE(written.rows("select count(*) from main_qzpt_com indexed by sqlite_autoindex_main_qzpt_com_1 "
                          "where id >= -9223372036854775808"),
        QStringList { QString::number(rows.size()) });

    // SQLite goes on writing the file: records added before, among and after those written,
    // others changed or removed.
    QVERIFY(written.exec("begin"));
    for (size_t i = 0; i < rows.size(); i += 3) {
        const QByteArray id = QByteArray::number(rows[i].id);
        QVERIFY(written.exec(i % 2 ? "delete from main_qzpt_com where id=" + id
                                   : "update main_qzpt_com set bs=bs||'" + remarkOf(int(i % 2000)) + "' where id=" + id));
    }
    QVERIFY(written.exec("insert into main_qzpt_com (addtime, bs) values ('2018-01-01', 'x')"));
    QVERIFY(written.exec("commit"));
    QCOMPARE(written.rows("pragma integrity_check"), QStringList { QStringLiteral("ok") });
}

// The trees' borders: a leaf that holds every record, the last entry of the index with no leaf
// left for it, an upper page left with a single child. Each count of records from one to well past
// a full upper page, the records as long as a leaf (the table) or ids as wide as they come (the
// index), so that each border is crossed with few records.
void SingleUserFileTest::treesOfEveryShape()
{
    const QString path = m_dir.filePath(QStringLiteral("shape.qzpt"));
    const qint64 wide = qint64(1) << 60;
    for (const bool fullLeaves : { true, false }) {
        const int most = fullLeaves ? 160 : 2000;
        std::vector<Row> rows;
        for (int count = 1; count <= most; ++count) {
            rows.push_back(rowOf(wide + count, "2015-03-07", fullLeaves ? remarkOf(900) : QByteArray()));
            if (!fullLeaves && count < 1700 && count % 50 != 0)
                continue;
            QVERIFY(write(path, rows));
            Sqlite written(path);
            QCOMPARE(written.rows("pragma integrity_check"), QStringList { QStringLiteral("ok") });
            const QStringList ids = written.rows("select count(*), min(id), max(id) from main_qzpt_com indexed by "
                                                 "sqlite_autoindex_main_qzpt_com_1 where id > 0");
            QCOMPARE(ids, QStringList { QStringLiteral("%1|%2|%3").arg(count).arg(wide + 1).arg(wide + count) });
        }
    }
}

// Ids come in their order; one that does not fails the writing, and no file takes the path.
void SingleUserFileTest::refusesAnIdOutOfOrder()
{
    const QString path = m_dir.filePath(QStringLiteral("order.qzpt"));
    for (const qint64 second : { qint64(5), qint64(4) }) {
        SingleUserFile file(path);
        QVERIFY(file.begin());
        QVERIFY(file.add(stored(rowOf(5, "2015-03-07", "x"))));
        QVERIFY(!file.add(stored(rowOf(second, "2015-03-07", "y"))));
        QVERIFY(!file.add(stored(rowOf(6, "2015-03-07", "z"))));
        QVERIFY(!file.finish());
    }
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
}

// A disk that fills up halfway: the writing fails, the file the path named before stays as it
// was, and nothing is left beside it.
void SingleUserFileTest::aFullDiskLeavesTheOldFile()
{
    const QString path = m_dir.filePath(QStringLiteral("full.qzpt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the backup of yesterday");
    }
    bool written = true;
    {
        const FileSizeLimit limit(256 * 1024);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        SingleUserFile file(path);
        QVERIFY(file.begin());
        // Some 5 MB of records: the buffer goes out every megabyte and the first write fails.
        for (qint64 id = 1; id <= 5000 && written; ++id)
            written = file.add(stored(rowOf(id, "2015-03-07", remarkOf(1000))));
        written = written && file.finish();
    }
    QVERIFY(!written);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the backup of yesterday"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
}

QTEST_GUILESS_MAIN(SingleUserFileTest)
#include "SingleUserFileTest.moc"
