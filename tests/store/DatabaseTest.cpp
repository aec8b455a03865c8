/*
 * Checks the SQLite file behind a run directory: how it is created or refused, how values go into
 * statements and come back, and how views are read. Each test works on a temporary directory or a
 * TestDatabase of its own, so the tests share no state and may run in any order. Statements go
 * through Database::execute, query or readView, and where the bytes on disk matter the file is
 * read again outside the database. A record set stands before its first row, so every test steps
 * it before reading a field.
 */
#include "Database.h"
#include "OtherProgram.h"
#include "RunDirectory.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The result of open() is dropped: a file that cannot be opened gives an empty array, so a
// comparison with expected content fails rather than the helper itself.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString pragma(Database &db, const char *name)
{
    RecordSet set = db.query(QStringLiteral("pragma ") + QLatin1String(name));
    set.step();
    return set.text(0);
}
}

class DatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createsEmptyDatabase_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("empty run directory") << false;
        // This row puts a foreign file into the folder as well, to show that creating the database
        // beside it leaves its bytes alone.
        QTest::newRow("data folder already there") << true;
    }

    void createsEmptyDatabase()
    {
        QFETCH(bool, folderExists);
        QTemporaryDir dir;
        if (folderExists) {
            QDir(dir.path()).mkdir(QStringLiteral("date"));
            QFile other(QDir(dir.path()).filePath(QStringLiteral("date/主体.txt")));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("A\r\n");
        }
        Database db;
        QVERIFY(db.openInRunDirectory(dir.path()));
        QVERIFY(db.isOpen());
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("date/hrdate.qzpt"))));

        QCOMPARE(pragma(db, "page_size"), QStringLiteral("1024"));
        QCOMPARE(pragma(db, "encoding"), QStringLiteral("UTF-8"));
        QCOMPARE(pragma(db, "auto_vacuum"), QStringLiteral("0"));
        QCOMPARE(pragma(db, "user_version"), QStringLiteral("0"));
        // Only checked to be readable: SQLite changes this number itself whenever the schema
        // changes, so no fixed value is expected.
        QCOMPARE(pragma(db, "schema_version").isEmpty(), false);

        // The table's columns are the id and the record's fields, as every statement names them.
        QStringList columns;
        // The comma drops what step() returns and lets atEnd() decide, so the body runs only while
        // a row is there. Column 1 of table_info is the column's name.
        for (RecordSet info = db.query(QStringLiteral("pragma table_info(main_qzpt_com)")); info.step(), !info.atEnd();)
            columns << info.text(1);
        QCOMPARE(
            columns.join(QLatin1Char(',')), QStringLiteral("id,") + QString::fromLatin1(RecordFields::columnList()));

        // Descending order puts "table" before "index", which fixes the order of the two rows read
        // below.
        RecordSet schema = db.query(QStringLiteral("select type, name, sql from sqlite_master order by type desc"));
        schema.step();
        QCOMPARE(schema.text(0), QStringLiteral("table"));
        // Byte for byte the table other programs read; the probe build's field after the others.
        QCOMPARE(schema.text(2),
            QStringLiteral("CREATE TABLE main_qzpt_com (id INTEGER PRIMARY KEY UNIQUE, addtime DATETIME, zt VARCHAR "
                           "(50), yys VARCHAR (30), yps VARCHAR (30), tel VARCHAR (20), msr VARCHAR (30), yndg VARCHAR "
                           "(4), bs TEXT, yngs VARCHAR (4)"
#ifdef RECRUITMENT_PROBE_FIELD
                           ", lyqd VARCHAR (30)"
#endif
                           ")"));
        schema.step();
        QCOMPARE(schema.text(0), QStringLiteral("index")); // the index the UNIQUE constraint implies
        schema.step();
        QVERIFY(schema.atEnd());
        schema.close();

        RecordSet rows = db.query(QStringLiteral("select * from main_qzpt_com"));
        // A query that finds nothing is still an open set with a row count of 0; a query that
        // failed also counts 0 rows but is not open. Callers need isOpen() to tell the two apart.
        QVERIFY(rows.isOpen());
        QCOMPARE(rows.rowCount(), 0);
        rows.close();

        // The header's schema format number (byte 44, big-endian) is 4.
        const QByteArray header = fileBytes(RunDirectory::databaseFile(dir.path())).left(100);
        // The number fills bytes 44 to 47, highest byte first, so 4 is stored as 00 00 00 04 and
        // shows in the last byte.
        QCOMPARE(int(header.at(47)), 4);
        if (folderExists)
            QCOMPARE(fileBytes(QDir(dir.path()).filePath(QStringLiteral("date/主体.txt"))), QByteArray("A\r\n"));
    }

    // The table here differs from the one a new file gets: its id is not UNIQUE, its other columns
    // have no types, and it has a column more. Opening must accept it as it is, without rebuilding
    // or converting anything.
    void opensExistingFileUnchanged()
    {
        QTemporaryDir dir;
        const QString path = RunDirectory::databaseFile(dir.path());
        QDir(dir.path()).mkdir(QStringLiteral("date"));
        {
            OtherProgram older(path);
            QVERIFY2(older.run(QStringLiteral(
                         "create table main_qzpt_com (id integer primary key, addtime, zt, yys, yps, tel, msr, "
                         "yndg, bs, yngs, extra); insert into main_qzpt_com (addtime, yps) values ('2015-03-07', "
                         "'老记录');")),
                qPrintable(older.errorMessage()));
        }
        // Taken after the other program's scope has ended, and compared after the Database's scope
        // has ended, so that a write made on closing would show too.
        const QByteArray before = fileBytes(path);
        {
            Database db;
            QVERIFY(db.openInRunDirectory(dir.path()));
            RecordSet set = db.query(QStringLiteral("select yps from main_qzpt_com"));
            set.step();
            QCOMPARE(set.text(0), QStringLiteral("老记录"));
        }
        QCOMPARE(fileBytes(path), before);
    }

    void refusesFileThatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("月份,日期\r\nthis is no database\r\n");
        QTest::newRow("truncated header") << QByteArray("SQLite format 3");
        // The zero byte is appended on its own because a QByteArray made from a literal stops at
        // the first zero. It completes SQLite's 16-byte signature, so this content passes as a
        // database by its first bytes and must be refused for what follows; the row above stops
        // one byte short of the signature.
        QTest::newRow("garbage page") << (QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(2000, 'x'));
    }

    void refusesFileThatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("date"));
        const QString path = RunDirectory::databaseFile(dir.path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered content, so the database meets the whole file.
        f.close();

        Database db;
        QVERIFY(!db.openInRunDirectory(dir.path()));
        QVERIFY(!db.isOpen());
        // A refused file keeps its bytes: opening must neither repair it nor put an empty database
        // in its place.
        QCOMPARE(fileBytes(path), content);
    }

    // A single quote in any value makes execute() return false and query() return a set that is
    // not open, although the values are bound. The count of 0 shows that the insert did not run in
    // part.
    void valueWithSingleQuoteFailsWithoutRunning()
    {
        TestDatabase t;
        QVERIFY(!t.db().database().execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values (?, ?)"),
            { QStringLiteral("O'Neil"), QStringLiteral("1") }));
        QCOMPARE(t.count(), 0);
        RecordSet set = t.db().database().query(
            QStringLiteral("select * from main_qzpt_com where yps=?"), { QStringLiteral("a'b") });
        QVERIFY(!set.isOpen());
        QCOMPARE(set.rowCount(), 0);

        // Values are bound, never pasted: SQL in a value is only text.
        QVERIFY(t.db().database().execute(QStringLiteral("insert into main_qzpt_com (yps, tel) values (?, ?)"),
            { QStringLiteral("x); drop table main_qzpt_com; --"), QStringLiteral("1") }));
        // The count also shows that the table is still there.
        QCOMPARE(t.count(), 1);
    }

    // Texts are stored as the UTF-8 that QString::toUtf8 gives, each on its own: a text that ends
    // in half a surrogate pair leaves nothing behind for the next value.
    void textsAreStoredAsTheirUtf8()
    {
        TestDatabase t;
        const QString halfPair = QStringLiteral("张") + QChar(0xD83D);
        // The half pair comes first so that its leftover, if one were kept, would spoil the text
        // after it. The null string checks that an empty value is stored as no bytes.
        const QStringList values { halfPair, QStringLiteral("三😀"), QString(), QStringLiteral("a") };
        QVERIFY(t.db().database().execute(
            QStringLiteral("insert into main_qzpt_com (zt, yps, tel, msr) values (?, ?, ?, ?)"),
            { values[0], values[1], values[2], values[3] }));
        // The columns are selected in the order they were bound, so index i means the same value
        // in both lists.
        RecordSet set = t.db().database().query(QStringLiteral("select zt, yps, tel, msr from main_qzpt_com"));
        set.step();
        for (int i = 0; i < values.size(); ++i) {
            const QByteArrayView stored = set.rawBytes(i);
            QCOMPARE(QByteArray(stored.data(), stored.size()), values[i].toUtf8());
        }
    }

    // SQLite reports a missing table when it prepares the statement, before any row is touched.
    // execute() shows this by returning false, query() by a set that is not open.
    void statementThatCannotCompileFails()
    {
        TestDatabase t;
        QVERIFY(!t.db().database().execute(QStringLiteral("insert into nowhere values (1)")));
        QVERIFY(!t.db().database().query(QStringLiteral("select * from nowhere")).isOpen());
        // The connection is free again for the next statement.
        QVERIFY(t.db().database().execute(QStringLiteral("insert into main_qzpt_com (yps) values ('a')")));
    }

    void rowCountLeavesCursorAtStart()
    {
        TestDatabase t;
        // The values follow the table's columns after id, so the fourth is yps.
        t.insert({ QStringLiteral("2015-03-07"), {}, {}, QStringLiteral("甲"), {}, {}, {}, {}, {} });
        t.insert({ QStringLiteral("2015-03-08"), {}, {}, QStringLiteral("乙"), {}, {}, {}, {}, {} });
        RecordSet set = t.db().database().query(QStringLiteral("select yps from main_qzpt_com order by id"));
        // Counting before the first step must not use up rows: the steps after it still give both,
        // in order, and then the end.
        QCOMPARE(set.rowCount(), 2);
        set.step();
        QCOMPARE(set.text(0), QStringLiteral("甲"));
        set.step();
        QCOMPARE(set.text(0), QStringLiteral("乙"));
        set.step();
        QVERIFY(set.atEnd());
    }

    void cancelledQueryStopsAndFreesTheConnection()
    {
        TestDatabase t;
        // The recursion starts at 1 and adds a row while x is below 5000, so it stores n1 to
        // n5000, enough work for the cancel check to be asked during the sort.
        QVERIFY(t.db().database().execute(
            QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where "
                           "x < 5000) insert into main_qzpt_com (yps) select 'n' || x from c")));
        // Declared before the record set because the callback holds a reference to it and may be
        // called as long as the set is stepped.
        int asked = 0;
        RecordSet set
            = t.db().database().query(QStringLiteral("select * from main_qzpt_com order by gbk(yps)"), {}, [&asked] {
                  ++asked;
                  return true;
              });
        // Cancelling does not make the query fail to open. The sort has to visit the records
        // before it can give the first one, so the stop comes within the first step, and
        // wasInterrupted() tells it from a result without rows.
        QVERIFY(set.isOpen());
        set.step();
        QVERIFY(set.atEnd());
        QVERIFY(set.wasInterrupted());
        QVERIFY(asked > 0);
        set.close();

        // The next query runs to its end: the cancel check went with the record set.
        RecordSet next = t.db().database().query(QStringLiteral("select * from main_qzpt_com order by gbk(yps)"));
        QCOMPARE(next.rowCount(), 5000);
        next.step();
        QVERIFY(!next.wasInterrupted());
    }

    void readsTextStoredByOtherTools()
    {
        TestDatabase t;
        // GBK bytes of 张三, written as text by another tool; NULL reads as empty text.
        QVERIFY(t.db().database().execute(QStringLiteral(
            "insert into main_qzpt_com (yps, zt, tel) values (cast(x'D5C5C8FD' as text), 'UTF-8 王五', NULL)")));
        RecordSet set = t.db().database().query(QStringLiteral("select yps, zt, tel from main_qzpt_com"));
        set.step();
        QCOMPARE(set.text(0), QStringLiteral("张三"));
        QCOMPARE(set.text(1), QStringLiteral("UTF-8 王五"));
        QCOMPARE(set.text(2), QString());
    }

    // The file learns how its texts read from a reading of every record with a hook, which counts
    // what the texts met. 郑十's GBK bytes (D6 A3 CA AE) are also valid UTF-8: stored as that UTF-8 in
    // a file of UTF-8 alone, plausibility first reads them as GBK; once the reading has met no
    // value that is not UTF-8, every row is handed once more, to be read as UTF-8 alone, and later
    // readings read so at once. A reading of a part of the records learns nothing.
    void wholeReadingLearnsHowTheTextsRead()
    {
        // Stands in for a reader of a view. begin() starts a pass and gives the rule its texts
        // read by, row() counts and decodes under that rule, and met() hands the counts back. Each
        // begin() clears the counts and applicants, so after a repeated reading only the last pass
        // is left, while begun keeps the rule of every pass.
        struct Counting : ReadingHook {
            QList<TextCodec::StoredFile> begun;
            TextCodec::StoredFile rule = TextCodec::StoredFile::MayHoldGbk;
            TextCodec::StoredCount count;
            int asked = 0; // for what the texts met
            QStringList applicants;
            void begin(const RowsForm &form) override
            {
                QVERIFY(!form.newestFirst);
                begun << form.texts;
                rule = form.texts;
                count = {};
                applicants.clear();
            }
            TextCodec::StoredCount met() override
            {
                ++asked;
                return count;
            }
            void row(const StoredRow &row)
            {
                // The converted text is thrown away; the call is made for what it adds to count.
                // It is given no buffer size, so 64 bytes must hold the longest field this test
                // stores.
                char out[64];
                for (const QByteArrayView &field : row.fields)
                    if (field.data())
                        TextCodec::writeStoredAsGb18030(field.data(), field.size(), out, rule, &count);
                const QByteArrayView applicant = row.fields[RecordFields::Applicant];
                applicants << TextCodec::fromStored(applicant.data(), applicant.size(), rule);
            }
        };
        // As UTF-8 the four bytes are two characters, U+05A3 and U+02AE; as GBK they are the two
        // of 郑十.
        const QString accent = QString::fromUtf8("\xD6\xA3\xCA\xAE");
        TestDatabase t;
        t.insert({ QStringLiteral("2015-03-07"), {}, {}, accent, {}, {}, {}, {}, {} });
        t.insert({ QStringLiteral("2015-03-08"), {}, {}, QStringLiteral("李四"), {}, {}, {}, {}, {} });
        // The hook goes in twice: the row callback feeds it the records, and the last argument
        // lets the store call begin() and met().
        const auto read = [&t](const RecordView &view, Counting &hook) {
            return t.db().database().readView(
                view, {}, [&hook](const StoredRow &row) { hook.row(row); }, &hook);
        };

        RecordView part;
        part.kind = ViewKind::Arrived;
        // Read before any whole reading: had this part taught the file its rule, the next reading
        // would begin with Utf8Only and its check would fail.
        Counting partial;
        QVERIFY(read(part, partial).ok);
        QCOMPARE(partial.begun, QList<TextCodec::StoredFile> { TextCodec::StoredFile::MayHoldGbk });
        QCOMPARE(partial.asked, 0);

        Counting first;
        QVERIFY(read(RecordView(), first).ok);
        QCOMPARE(first.begun,
            (QList<TextCodec::StoredFile> { TextCodec::StoredFile::MayHoldGbk, TextCodec::StoredFile::Utf8Only }));
        QCOMPARE(first.applicants, (QStringList { QStringLiteral("李四"), accent }));

        // A new hook on the same database, so the rule it starts with can only come from what the
        // store kept.
        Counting later;
        QVERIFY(read(RecordView(), later).ok);
        QCOMPARE(later.begun, QList<TextCodec::StoredFile> { TextCodec::StoredFile::Utf8Only });
        QCOMPARE(later.applicants, (QStringList { QStringLiteral("李四"), accent }));
    }

    // Pages are read in large chunks; what another program writes between two queries is always
    // seen by the next one, and what this connection writes too.
    void seesWritesOfOtherConnections()
    {
        TestDatabase t;
        QVERIFY(t.db().database().execute(
            QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where "
                           "x < 20000) insert into main_qzpt_com (yps, tel) select 'n' || x, x from c")));
        // Row count and total text length change with either kind of write. Here they go from
        // 20000 and 108894 to 20001 and 114628: 2857 updated texts gain 2 characters each, and the
        // new one has 20.
        const auto sum = [&t] {
            RecordSet set
                = t.db().database().query(QStringLiteral("select count(*), sum(length(yps)) from main_qzpt_com"));
            set.step();
            return QStringLiteral("%1 %2").arg(set.integer(0)).arg(set.integer(1));
        };
        // Reading the whole table first gives this connection pages to hold on to, which the other
        // program's write then makes out of date.
        const QString before = sum();
        {
            OtherProgram other(RunDirectory::databaseFile(t.runDirectory()));
            QVERIFY2(other.run(QStringLiteral("update main_qzpt_com set yps = yps || 'xx' where id % 7 = 0; "
                                              "insert into main_qzpt_com (yps) values ('from another program')")),
                qPrintable(other.errorMessage()));
        }
        QVERIFY(sum() != before);
        // The ids run from 1 to 20000, and 20000 / 7 gives 2857 whole multiples. The inserted text
        // does not end in xx and is not counted.
        QCOMPARE(t.rows(QStringLiteral("select count(*) from main_qzpt_com where yps like '%xx'")),
            QStringList { QStringLiteral("2857") });
        QCOMPARE(t.count(QStringLiteral(" where yps='from another program'")), 1);
        // A mix of old and new pages would show here as damage; a sound file gives the single row
        // "ok".
        RecordSet check = t.db().database().query(QStringLiteral("pragma integrity_check"));
        check.step();
        QCOMPARE(check.text(0), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(DatabaseTest)
#include "DatabaseTest.moc"
