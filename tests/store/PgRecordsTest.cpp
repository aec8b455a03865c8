#include "PgRecords.h"
#include "AddedFields.h"
#include "CsvFormat.h"
#include "CsvImport.h"
#include "DateText.h"
#include "FaultWording.h"
#include "FileSizeLimit.h"
#include "FileStore.h"
#include "OtherProgram.h"
#include "SmallFileSystem.h"
#include "TestFile.h"
#include "TestServer.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// The log on a server against the single-user file: the same records give the same views in the
// same order, the same counts and the same import, and the server adds what sharing needs.
class PgRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewsAsInTheFile_data();
    void viewsAsInTheFile();
    void countsAsInTheFile();
    void pairsAsInTheFile();
    void importAsInTheFile_data();
    void importAsInTheFile();
    void importMeetsTheServersRefusals_data();
    void importMeetsTheServersRefusals();
    void fullDiskStopsTheImport();
    void readingsSetTheirOwnLimits();
    void committedBatchTellsItsOwnRows();
    void saveOverAColleaguesChangeIsRefused();
    void aRecordHeldByAColleagueIsBusy();
    void backupIsASingleUserFile();
    void lostConnectionIsToldAndMendedByTheNextCommand();
    void aLogOfManyChunksReadsAsItsBackup();
    void aStoppedReadingLeavesTheConnectionReady();
    void aBackupThatBreaksOffLeavesTheFileBefore_data();
    void aBackupThatBreaksOffLeavesTheFileBefore();
    void whereNamesTheLogin();
    void importsOfOneFileAtOnceAddEachPairOnce();
    void sessionsAreToldDuringAReading();
    void countsDoNotWaitForAReading();

private:
    // Both stores, filled with the same records.
    void fill();
    // The server alone, with the sample records over and over: readings of several chunks. The
    // number of records.
    int fillMany();
    // The record with this id as the server has it now: its id and version, the rest empty.
    Record versionOf(qint64 id);

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordStore> m_file;
    std::unique_ptr<PgRecords> m_pg;
};

namespace {

// Dates in every form users stored, and none; flags of every kind; names that meet the searches'
// edge cases: case, wildcards, CR LF, Chinese.
QList<Record> sampleRecords()
{
    const QStringList dates { "2015-03-07", "2015-03-07 10:30", "2015/3/9", "2015年12月1日", "2016-02-29", "2016-02-30",
        "", QString(), "明天", "2014-12-31T08:00", " 2015-06-15", "999-01-01", "2015-6-1" };
    const QStringList flags { "是", "否", "", QString(), "yes", "是 " };
    const QStringList names { "张三", "李四", "王五", "Anna", "anna", "ANNA-Maria", "50%折扣", "a_b", "O\\Neil", "赵六",
        "", QString() };
    const QStringList remarks { "没来", "电话未接通\r\n改天再约", "", QString(), "100% 到岗", "备注_1" };
    QList<Record> records;
    for (int i = 0; i < 240; ++i) {
        Record r;
        r.date = dates.at(i % dates.size());
        r.entity = names.at((i * 7) % names.size());
        r.inviter = names.at((i * 5 + 1) % names.size());
        r.applicant = names.at(i % names.size()) + (i % 3 ? QString::number(i % 17) : QString());
        r.telephone = i % 11 ? QStringLiteral("1380000%1").arg(i % 50, 4, 10, QLatin1Char('0')) : QString();
        r.interviewer = names.at((i * 3 + 2) % names.size());
        r.arrived = flags.at(i % flags.size());
        r.remark = remarks.at((i * 13) % remarks.size());
        r.followedUp = flags.at((i / 2) % flags.size());
        records << r;
    }
    return records;
}

// What a reading told its reader of how its rows come.
struct Told : ReadingHook {
    QList<RowsForm> forms;
    void begin(const RowsForm &form) override { forms << form; }
    TextCodec::StoredCount met() override { return {}; }
};

// Every row a reading hands over, as one text each: id, version aside, and the stored fields.
QStringList rowsOf(RecordStore &store, const RecordView &view, bool *ok = nullptr, ReadingHook *hook = nullptr)
{
    QStringList rows;
    const ViewReading reading = store.readView(
        view, {},
        [&rows](const StoredRow &row) {
            QStringList cells { QString::number(row.id) };
            for (const QByteArrayView &field : row.fields)
                cells << (field.data() ? QString::fromUtf8(field) : QStringLiteral("<NULL>"));
            rows << cells.join(QLatin1Char('|'));
        },
        hook);
    if (ok)
        *ok = reading.ok;
    return rows;
}

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// A record from its stored fields, "date|entity|inviter|applicant|telephone|interviewer|arrived|
// remark|followed up".
Record recordOf(const QString &fields)
{
    const QStringList f = fields.split(QLatin1Char('|'));
    Record r;
    for (int i = 0; i < RecordFields::Count; ++i)
        RecordFields::value(r, RecordFields::Field(i)) = f.value(i);
    return r;
}

// The import file of the lines (each "date,entity,inviter,applicant,telephone,interviewer,arrived,
// remark,followed up"), with the month and weekday the export writes around the date and an empty
// field for each field added to the record.
QByteArray importFile(const QStringList &lines)
{
    QByteArray bytes = CsvFormat::headerLine();
    for (const QString &line : lines) {
        QStringList fields = AddedFields::values(line.split(QLatin1Char(',')));
        const QDate d = DateText::parse(fields.value(0));
        fields.insert(0, DateText::monthText(d));
        fields.insert(2, DateText::weekdayText(d));
        bytes += gbk(fields.join(QLatin1Char(','))) + "\r\n";
    }
    return bytes;
}

QString countersOf(const ImportProgress &p)
{
    return QStringLiteral("%1 %2 %3 %4").arg(p.added).arg(p.addFailed).arg(p.updated).arg(p.updateFailed);
}

} // namespace

void PgRecordsTest::init()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = FileStore::create();
    QVERIFY(m_file->openInRunDirectory(m_dir->path()));
    m_pg = std::make_unique<PgRecords>(m_server->conninfo());
    QVERIFY2(m_pg->openInRunDirectory(QString()), qPrintable(m_pg->errorMessage()));
}

void PgRecordsTest::cleanup()
{
    m_pg.reset();
    m_file.reset();
    m_dir.reset();
    m_server.reset();
}

void PgRecordsTest::fill()
{
    for (const Record &r : sampleRecords()) {
        QVERIFY(m_file->insert(r).ok());
        QVERIFY(m_pg->insert(r).ok());
    }
}

int PgRecordsTest::fillMany()
{
    const QList<Record> samples = sampleRecords();
    constexpr int copies = 120; // 28,800 records, three chunks of a reading and more
    PgConnection &admin = m_server->admin();
    // Without the triggers of the history and the notifications, which the readings do not need:
    // the records are in in a moment.
    if (!admin.execute("set session_replication_role = replica").ok())
        return 0;
    if (!admin.beginCopy("copy main_qzpt_com (" + RecordFields::columnList() + ") from stdin").ok())
        return 0;
    QByteArray lines;
    for (int c = 0; c < copies; ++c) {
        for (const Record &r : samples) {
            QVariantList values;
            for (int f = 0; f < RecordFields::Count; ++f)
                values << RecordFields::value(r, RecordFields::Field(f));
            // Most without a date: the server works out the stored date of every other one for its
            // index, slowly.
            if (c % 20 != 0)
                values[RecordFields::Date] = QVariant();
            PgConnection::appendCopyLine(lines, values);
        }
    }
    if (!admin.putCopyData(lines) || !admin.endCopy().ok()
        || !admin.execute("set session_replication_role = origin").ok())
        return 0;
    // Gaps in the ids, one of them at a chunk's border.
    const PgResult removed = admin.execute("delete from main_qzpt_com where id % 1000 = 7 or id = 8192");
    if (!removed.ok())
        return 0;
    return int(copies * samples.size() - removed.affectedRows());
}

void PgRecordsTest::viewsAsInTheFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");

    const QDate none;
    QTest::newRow("all") << int(ViewKind::All) << 0 << QString() << none << none;
    QTest::newRow("已到岗") << int(ViewKind::Arrived) << 0 << QString() << none << none;
    QTest::newRow("未到岗") << int(ViewKind::NotArrived) << 0 << QString() << none << none;
    QTest::newRow("已录用跟踪") << int(ViewKind::FollowedUp) << 0 << QString() << none << none;
    QTest::newRow("未录用跟踪") << int(ViewKind::NotFollowedUp) << 0 << QString() << none << none;
    QTest::newRow("March 2015") << int(ViewKind::DateRange) << 0 << QString() << QDate(2015, 3, 1)
                                << QDate(2015, 3, 31);
    QTest::newRow("a year and more") << int(ViewKind::DateRange) << 0 << QString() << QDate(2014, 12, 31)
                                     << QDate(2016, 2, 29);
    QTest::newRow("first after last") << int(ViewKind::DateRange) << 0 << QString() << QDate(2015, 4, 1)
                                      << QDate(2015, 3, 1);
    QTest::newRow("year 999") << int(ViewKind::DateRange) << 0 << QString() << QDate(999, 1, 1) << QDate(999, 1, 1);
    const struct {
        const char *name;
        RecordFields::Field field;
        const char *text;
    } searches[] = {
        { "Chinese", RecordFields::Applicant, "张" },
        { "ASCII case ignored", RecordFields::Entity, "anna" },
        { "ASCII case ignored, upper", RecordFields::Inviter, "ANNA-M" },
        { "percent is a wildcard", RecordFields::Remark, "100%到" },
        { "underscore is a wildcard", RecordFields::Remark, "备注_" },
        { "underscore in a name", RecordFields::Interviewer, "a_b" },
        { "backslash is no escape", RecordFields::Applicant, "O\\N" },
        { "line break", RecordFields::Remark, "通\r\n改" },
        { "telephone digits", RecordFields::Telephone, "00001" },
        { "wildcard over capitals", RecordFields::Entity, "_-" },
    };
    for (const auto &s : searches)
        QTest::newRow(s.name) << int(ViewKind::FieldSearch) << int(s.field) << QString::fromUtf8(s.text) << none
                              << none;
}

void PgRecordsTest::viewsAsInTheFile()
{
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    fill();
    RecordView view;
    view.kind = ViewKind(kind);
    view.searchField = RecordFields::Field(field);
    view.searchText = text;
    view.first = first;
    view.last = last;
    for (const StoredOrder order :
        { StoredOrder::Newest, StoredOrder::Month, StoredOrder::Date, StoredOrder::Weekday }) {
        for (const SortDirection direction : { SortDirection::Descending, SortDirection::Ascending }) {
            view.order = order;
            view.direction = direction;
            bool fileOk = false;
            bool serverOk = false;
            const QStringList expected = rowsOf(*m_file, view, &fileOk);
            const QStringList rows = rowsOf(*m_pg, view, &serverOk);
            QVERIFY(fileOk && serverOk);
            QCOMPARE(rows, expected);
            // A reader that converts the rows itself is told how they come: texts of UTF-8 alone,
            // and a date order newest first, for it to sort by the dates' bytes.
            Told told;
            RecordView newest = view;
            newest.order = StoredOrder::Newest;
            const QStringList hooked = rowsOf(*m_pg, view, &serverOk, &told);
            QVERIFY(serverOk);
            QCOMPARE(told.forms.size(), 1);
            QCOMPARE(told.forms.front().texts, TextCodec::StoredFile::Utf8Only);
            QCOMPARE(told.forms.front().newestFirst, order == StoredOrder::Date);
            QCOMPARE(hooked, order == StoredOrder::Date ? rowsOf(*m_pg, newest) : rows);
        }
    }
}

void PgRecordsTest::countsAsInTheFile()
{
    fill();
    // The years the chart window takes (it refuses those before 2000).
    for (int year : { 2014, 2015, 2016, 2017 }) {
        for (const MonthlyMeasure measure : { MonthlyMeasure::All, MonthlyMeasure::Arrived, MonthlyMeasure::NotArrived,
                 MonthlyMeasure::FollowedUp, MonthlyMeasure::NotFollowedUp }) {
            const auto expected = m_file->countMonthly(year, measure);
            const auto counted = m_pg->countMonthly(year, measure);
            QVERIFY(expected && counted);
            QCOMPARE(*counted, *expected);
        }
    }
    const std::pair<QDate, QDate> ranges[] = { { QDate(2015, 3, 7), QDate(2015, 3, 7) },
        { QDate(2014, 1, 1), QDate(2016, 12, 31) }, { QDate(2016, 3, 1), QDate(2016, 2, 1) } };
    for (const auto &[first, last] : ranges) {
        for (const RecordFields::Field flag : { RecordFields::Arrived, RecordFields::FollowedUp }) {
            const auto expected = m_file->countRange(first, last, flag);
            const auto counted = m_pg->countRange(first, last, flag);
            QVERIFY(expected && counted);
            QCOMPARE(counted->yes, expected->yes);
            QCOMPARE(counted->no, expected->no);
        }
    }
}

void PgRecordsTest::pairsAsInTheFile()
{
    fill();
    for (const auto &[applicant, telephone] : { std::pair { "张三", "13800000000" },
             std::pair { "anna4", "13800000040" }, std::pair { "Anna4", "13800000040" }, std::pair { "无人", "1" } }) {
        const StoreResult<RecordIds> expected
            = m_file->findPair(QString::fromUtf8(applicant), QString::fromUtf8(telephone));
        const StoreResult<RecordIds> found = m_pg->findPair(QString::fromUtf8(applicant), QString::fromUtf8(telephone));
        QVERIFY(expected.ok() && found.ok());
        QCOMPARE(found.value(), expected.value());
    }
    // A text with a single quote finds nothing and is stored nowhere, as in the file.
    Record quoted;
    quoted.applicant = QStringLiteral("O'Neil");
    QVERIFY(!m_pg->insert(quoted).ok());
    const StoreResult<RecordIds> none = m_pg->findPair(quoted.applicant, QString());
    QVERIFY(none.ok() && none->empty());
}

// Each case: records stored besides the sample ones (<null> for a NULL), the file's lines, whether a
// colleague deletes the record of 王五 once the line of 同事 is stored (the import read the pairs
// before), and the counters (added, add failures, updated, update failures) both stores must give.
void PgRecordsTest::importAsInTheFile_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("colleague");
    QTest::addColumn<QString>("counters");

    const bool noColleague = false;
    QTest::newRow("updates, adds, a date that is none")
        << QStringList()
        << QStringList { "2015-05-01,远帆,小李,李四1,13800000001,刘经理,是,改了,否",
               "2015-05-02,远帆,小李,新人,13900000001,刘经理,否,新,否",
               "3/7/2015,远帆,小李,王五2,13800000002,刘经理,否,,否",
               "2015-05-03,远帆,小李,新人,13900000001,刘经理,是,再,否" }
        << noColleague << "1 0 2 1";
    QTest::newRow("a new pair twice: added, then the record added is updated")
        << QStringList()
        << QStringList { "2015-05-01,甲,小李,新人,13900000001,刘,是,一,否",
               "2015-05-02,乙,小王,新人,13900000001,陈,否,二,是" }
        << noColleague << "1 0 1 0";
    QTest::newRow("a stored pair twice: the second line's values stay")
        << QStringList { "2014-01-01|旧|旧|张三|138|旧|否|旧|否" }
        << QStringList { "2015-05-01,甲,小李,张三,138,刘,是,一,否", "2015-05-02,乙,小王,张三,138,陈,否,二,是" }
        << noColleague << "0 0 2 0";
    QTest::newRow("a new pair, then again without a date: an update failed")
        << QStringList()
        << QStringList { "2015-05-01,甲,小李,新人,13900000001,刘,是,一,否",
               "明天,乙,小王,新人,13900000001,陈,否,二,是" }
        << noColleague << "1 0 0 1";
    QTest::newRow("stored pairs with dates that are none, every record of a pair")
        << QStringList { "2014-01-01|旧|旧|张三|138|旧|否|旧|否", "2014-01-02|旧|旧|张三|138|旧|否|旧|否",
               "2014-01-01|旧|旧|李四|139|旧|否|旧|否" }
        << QStringList { "3/7/2015,新,新,张三,138,新,是,新,是", ",新,新,李四,139,新,是,新,是",
               "2015-02-30,新,新,王五,140,新,是,新,是", "2015-01-05,新,新,张三,138,新,是,新,是" }
        << noColleague << "0 1 1 2";
    QTest::newRow("a remark flattened by the export keeps its line breaks")
        << QStringList { "2014-01-01|旧|旧|张三|138|旧|否|第一行\r\n第二行|否",
               "2014-01-01|旧|旧|李四|139|旧|否|第一行\r\n第二行|否",
               "2014-01-01|旧|旧|王五|140|旧|否|第一行 第二行|否" }
        << QStringList { "2015-01-05,新,新,张三,138,新,是,第一行 第二行,是",
               "2015-01-05,新,新,李四,139,新,是,改过的 第二行,是", "2015-01-05,新,新,王五,140,新,是,第一行 第二行,是" }
        << noColleague << "0 0 3 0";
    // The line holds what the record holds (an empty field for a NULL, the remark flattened): it
    // counts as updated, and nothing is written.
    QTest::newRow("a line that changes nothing")
        << QStringList { "2014-01-01|旧||张三|138|<null>|否|第一行\r\n第二行|否",
               "2014-01-01|旧|旧|李四|139|旧|否|<null>|否" }
        << QStringList { "2014-01-01,旧,,张三,138,,否,第一行 第二行,否", "2014-01-01,旧,旧,李四,139,旧,否,,否" }
        << noColleague << "0 0 2 0";
    QTest::newRow("quotes in the pair or the values fail the line as what it would have been")
        << QStringList { "2014-01-01|旧|旧|张三|138|旧|否|旧|否" }
        << QStringList { "2015-01-05,新,新,张三,138,新,是,it's,是", "2015-01-05,新,新,O'Neil,139,新,是,x,是",
               "2015-01-05,新's,新,王五,140,新,是,x,是", "2015-01-05,新,新,赵六,1'41,新,是,x,是",
               "2015-01-05,新,新,赵六,141,新,是,x,是" }
        << noColleague << "1 3 0 1";
    QTest::newRow("a record deleted after the pairs were read: its pair adds a record")
        << QStringList { "2014-01-01|旧|旧|王五|140|旧|否|旧|否", "2014-01-01|旧|旧|赵六|141|旧|否|旧|否" }
        << QStringList { "2015-01-05,新,新,同事,1,新,是,x,是", "2015-01-06,新,新,同事,1,新,是,y,是",
               "2015-01-07,新,新,王五,140,新,是,z,是", "2015-01-07,新,新,赵六,141,新,是,z,是" }
        << true << "2 0 2 0";

    // More lines than one batch takes: now and then a line repeats the pair of the line before,
    // and the last one that of the first line, stored batches ago.
    QStringList many;
    for (int i = 0; i < 6000; ++i) {
        const int pair = i % 1000 == 999 ? i - 1 : i;
        many << QStringLiteral("2015-01-05,远帆,小李,应聘者%1,%1,刘,是,第%2行,否").arg(pair).arg(i);
    }
    many << QStringLiteral("2016-01-05,远帆,小李,应聘者0,0,刘,否,最后,否");
    QTest::newRow("batches") << QStringList() << many << noColleague << "5994 0 7 0";
}

void PgRecordsTest::importAsInTheFile()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, lines);
    QFETCH(bool, colleague);
    QFETCH(QString, counters);
    fill();
    for (const QString &fields : stored) {
        const Record r = recordOf(fields);
        QVERIFY(m_file->insert(r).ok());
        QVERIFY(m_pg->insert(r).ok());
    }
    // A value stored as <null> is NULL, as another program may have stored it.
    OtherProgram other(m_dir->filePath(QStringLiteral("date/hrdate.qzpt")));
    for (const char *column : { "addtime", "zt", "yys", "msr", "yndg", "bs", "yngs" }) {
        const QString nulled = QStringLiteral("update main_qzpt_com set %1 = null where %1 = '<null>'").arg(column);
        QVERIFY2(other.run(nulled), qPrintable(other.errorMessage()));
        QVERIFY(m_server->admin().execute(nulled.toUtf8()).ok());
    }
    if (colleague) {
        // The colleague's deletion of 王五's record, played by the store itself when the line of
        // 同事 is stored.
        QVERIFY2(
            other.run(QStringLiteral("create trigger colleague after insert on main_qzpt_com "
                                     "when new.yps = '同事' begin delete from main_qzpt_com where yps = '王五'; end")),
            qPrintable(other.errorMessage()));
        const PgResult made = m_server->admin().executeScript(
            "create function colleague() returns trigger language plpgsql as $$ begin "
            "delete from main_qzpt_com where yps = '王五'; return null; end $$; "
            "create trigger colleague after insert on main_qzpt_com for each row when (new.yps = '同事') "
            "execute function colleague()");
        QVERIFY2(made.ok(), qPrintable(made.message()));
    }
    const QStringList before = rowsOf(*m_file, RecordView());
    const qint64 lastEntry
        = m_server->admin().execute("select coalesce(max(entry), 0) from record_history").integer(0, 0);

    const QByteArray bytes = importFile(lines);
    ImportProgress intoFile;
    QCOMPARE(CsvImport::run(*m_file, bytes, intoFile), CsvImport::Outcome::Finished);
    QCOMPARE(countersOf(intoFile), counters);
    ImportProgress intoServer;
    QCOMPARE(CsvImport::run(*m_pg, bytes, intoServer), CsvImport::Outcome::Finished);
    QCOMPARE(countersOf(intoServer), counters);
    const QStringList after = rowsOf(*m_file, RecordView());
    QCOMPARE(rowsOf(*m_pg, RecordView()), after);

    // The server's history holds an entry for each record added, and one for each change of a record
    // that was there before, none for a line that changed nothing.
    QSet<QString> unchanged(before.begin(), before.end());
    qint64 lastId = 0;
    for (const QString &row : before)
        lastId = std::max(lastId, row.section(QLatin1Char('|'), 0, 0).toLongLong());
    int added = 0;
    int changed = 0;
    for (const QString &row : after) {
        if (row.section(QLatin1Char('|'), 0, 0).toLongLong() > lastId)
            ++added;
        else if (!unchanged.contains(row))
            ++changed;
    }
    const PgResult entries
        = m_server->admin().execute("select count(*) filter (where action = 'insert'), "
                                    "count(distinct record_id) filter (where action = 'update' and record_id <= $2) "
                                    "from record_history where entry > $1",
            { lastEntry, lastId });
    QCOMPARE(entries.integer(0, 0), added);
    QCOMPARE(entries.integer(0, 1), changed);

    // Every record written back as an export writes it (remarks flattened, flags as they are)
    // merges the same way into both.
    QByteArray again = CsvFormat::headerLine();
    m_file->readView(RecordView(), {}, [&again](const StoredRow &row) {
        const QString date = QString::fromUtf8(row.fields[RecordFields::Date]);
        const QDate d = DateText::parse(date);
        QStringList fields { DateText::monthText(d), d.isValid() ? DateText::dateText(d) : date,
            DateText::weekdayText(d) };
        for (int f = RecordFields::Entity; f < RecordFields::Count; ++f)
            fields << QString::fromUtf8(row.fields[size_t(f)]).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        again += gbk(fields.join(QLatin1Char(','))) + "\r\n";
    });
    ImportProgress fileAgain;
    QCOMPARE(CsvImport::run(*m_file, again, fileAgain), CsvImport::Outcome::Finished);
    ImportProgress serverAgain;
    QCOMPARE(CsvImport::run(*m_pg, again, serverAgain), CsvImport::Outcome::Finished);
    QCOMPARE(serverAgain.summary(), fileAgain.summary());
    QCOMPARE(rowsOf(*m_pg, RecordView()), rowsOf(*m_file, RecordView()));
}

// What the server refuses stops the import where the file's lines stop being stored, or fails the
// line alone. Each case: statements run on the log beforehand, whether a viewer imports, the lines,
// then the outcome, the fault, the file's line where the import stopped, the counters and the
// applicants stored afterwards.
void PgRecordsTest::importMeetsTheServersRefusals_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("stoppedAt");
    QTest::addColumn<QString>("counters");
    QTest::addColumn<QStringList>("applicants");

    const QByteArray stored = "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values "
                              "('2014-01-01','旧','旧','张三','138','旧','否','旧','否')";
    // A viewer may not take the import's lock: its import stops at its first line, though that
    // line holds what its record holds already.
    QTest::newRow("a viewer") << stored << true
                              << QStringList { "2014-01-01,旧,旧,张三,138,旧,否,旧,否",
                                     "2015-01-05,新,新,李四,139,新,是,x,是", "2015-01-05,新,新,王五,140,新,是,x,是" }
                              << int(CsvImport::Outcome::DatabaseUnavailable) << int(StoreFault::Denied) << 2
                              << "0 0 0 0" << QStringList { "张三" };
    // The server ends the session as the line of 断线 is stored: the lines before it are stored
    // again on a new connection, and the import stops at that line.
    QTest::newRow("a lost connection") << QByteArray(
        "create function cut() returns trigger language plpgsql as $$ begin "
        "perform pg_terminate_backend(pg_backend_pid()); return null; end $$; "
        "create trigger cut after insert on main_qzpt_com for each row when (new.yps = '断线') "
        "execute function cut()") << false
                                       << QStringList { "2015-01-05,新,新,李四,139,新,是,x,是",
                                              "2015-01-05,新,新,断线,140,新,是,x,是",
                                              "2015-01-05,新,新,王五,141,新,是,x,是" }
                                       << int(CsvImport::Outcome::DatabaseUnavailable) << int(StoreFault::Disconnected)
                                       << 3 << "1 0 0 0" << QStringList { "李四" };
    // A value that a rule of the server refuses fails its line alone, as an add or as an update.
    QTest::newRow("a value the server refuses")
        << stored + "; alter table main_qzpt_com add constraint refused check (zt is distinct from '拒绝')" << false
        << QStringList { "2015-01-05,新,新,李四,139,新,是,x,是", "2015-01-05,拒绝,新,王五,140,新,是,x,是",
               "2015-01-05,拒绝,新,张三,138,新,是,x,是", "2015-01-05,新,新,赵六,141,新,是,x,是" }
        << int(CsvImport::Outcome::Finished) << int(StoreFault::None) << 0 << "2 1 0 1"
        << QStringList { "张三", "李四", "赵六" };
}

void PgRecordsTest::importMeetsTheServersRefusals()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, viewer);
    QFETCH(QStringList, lines);
    QFETCH(int, outcome);
    QFETCH(int, fault);
    QFETCH(int, stoppedAt);
    QFETCH(QString, counters);
    QFETCH(QStringList, applicants);
    PgConnection &admin = m_server->admin();
    const PgResult made = admin.executeScript(setup);
    QVERIFY2(made.ok(), qPrintable(made.message()));
    QString conninfo = m_server->conninfo();
    if (viewer) {
        const QString login = m_server->createLogin(QStringLiteral("viewer"));
        QVERIFY(admin.execute("grant select on main_qzpt_com to " + admin.identifier(login)).ok());
        conninfo = m_server->conninfo(login);
    }
    PgRecords store(conninfo);
    QVERIFY(store.openInRunDirectory(QString()));
    ImportProgress progress;
    QCOMPARE(int(CsvImport::run(store, importFile(lines), progress)), outcome);
    QCOMPARE(int(progress.fault.load()), fault);
    QCOMPARE(progress.stoppedAtLine.load(), stoppedAt);
    QCOMPARE(countersOf(progress), counters);
    QStringList stored;
    const PgResult rows = admin.execute("select yps from main_qzpt_com order by id");
    for (int r = 0; r < rows.rowCount(); ++r)
        stored << rows.text(r, 0);
    QCOMPARE(stored, applicants);
}

void PgRecordsTest::committedBatchTellsItsOwnRows()
{
    // An import takes the rows of each batch it committed, so that the next batch does not look up
    // the pairs of the records it has just written. The import looks inside the batch, before its
    // commit: what the batch wrote up to that look is seen, what it wrote after it is not.
    for (RecordStore *store : { m_file.get(), static_cast<RecordStore *>(m_pg.get()) }) {
        for (const bool lookBeforeCommit : { false, true }) {
            const int watcher = store->watchChanges();
            std::unique_ptr<ImportSession> batch = store->beginImport();
            std::vector<LineOutcome> done;
            const auto add = [&](const QString &telephone) {
                LineWrite line;
                line.line.record = recordOf(QStringLiteral("2015-01-05|甲|乙|丙|%1|丁|是|x|否").arg(telephone));
                done.clear();
                batch->write(line, done);
                batch->flush(done);
                return done.size() == 1 && done.front().result == LineResult::Added ? done.front().addedId : -1;
            };
            const qint64 id = add(QStringLiteral("1%1").arg(lookBeforeCommit));
            QVERIFY(id > 0);
            qint64 later = -1;
            if (lookBeforeCommit) {
                QCOMPARE(batch->takeChangedRows(watcher), std::vector<qint64> { id });
                later = add(QStringLiteral("2"));
                QVERIFY(later > 0);
            }
            QVERIFY(batch->commit());
            if (!lookBeforeCommit)
                QCOMPARE(batch->takeChangedRows(watcher), std::vector<qint64> { id });
            batch.reset();
            QCOMPARE(store->beginImport()->takeChangedRows(watcher),
                lookBeforeCommit ? std::vector<qint64> { later } : std::vector<qint64>());
            store->unwatchChanges(watcher);
        }
    }
}

Record PgRecordsTest::versionOf(qint64 id)
{
    Record found;
    m_pg->readView(RecordView(), {}, [&found, id](const StoredRow &row) {
        if (row.id == id) {
            found.id = row.id;
            found.version = row.version;
        }
    });
    return found;
}

void PgRecordsTest::saveOverAColleaguesChangeIsRefused()
{
    fill();
    PgRecords colleague(m_server->conninfo());
    QVERIFY(colleague.openInRunDirectory(QString()));
    // Both read record 5 at the same version.
    Record mine = versionOf(5);
    QVERIFY(mine.version > 0);
    Record theirs = mine;
    theirs.remark = QStringLiteral("同事改的");
    QVERIFY(colleague.update(theirs).ok());

    mine.remark = QStringLiteral("我改的");
    const StoreResult<> refused = m_pg->update(mine);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.fault(), StoreFault::Conflict);
    QCOMPARE(m_server->admin().execute("select bs from main_qzpt_com where id=5").text(0, 0), theirs.remark);

    // Read again, the save goes through.
    m_pg->readView(RecordView(), {}, [&mine](const StoredRow &row) {
        if (row.id == 5)
            mine.version = row.version;
    });
    QVERIFY(m_pg->update(mine).ok());

    QVERIFY(colleague.remove(5).ok());
    const StoreResult<> gone = m_pg->update(mine);
    QVERIFY(!gone.ok());
    QCOMPARE(gone.fault(), StoreFault::Gone);
}

void PgRecordsTest::backupIsASingleUserFile()
{
    fill();
    // Ids as stored, gaps included.
    QVERIFY(m_pg->remove(3).ok());
    QVERIFY(m_file->remove(3).ok());
    // The name lists go beside the file, as the single-user program keeps them: GBK, CR LF lines. An
    // older list beside it is replaced, an empty one on the server written empty.
    QVERIFY(m_pg->saveLookupList(QStringLiteral("主体"), QStringLiteral("远帆\r\n星海")).ok());
    QVERIFY(m_pg->saveLookupList(QStringLiteral("邀约者"), QStringLiteral("小王")).ok());
    const QDir folder(m_dir->filePath(QStringLiteral("备份")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString path = folder.filePath(QStringLiteral("backup.qzpt"));
    const auto listFile = [&folder](const char *name) { return folder.filePath(QString::fromUtf8(name) + ".txt"); };
    {
        QFile old(listFile("面试人"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(gbk(QStringLiteral("旧名单")));
    }
    QVERIFY(m_pg->copyTo(path));
    TestFile backup;
    QVERIFY(backup.open(path));
    QCOMPARE(rowsOf(backup, RecordView()), rowsOf(*m_file, RecordView()));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    QCOMPARE(bytesOf(listFile("主体")), gbk(QStringLiteral("远帆\r\n星海")));
    QCOMPARE(bytesOf(listFile("邀约者")), gbk(QStringLiteral("小王")));
    QCOMPARE(bytesOf(listFile("面试人")), QByteArray());
    QCOMPARE(folder.entryList(QDir::Files).size(), 4);
    // The file's own make: its pragmas and its schema are those of a new single-user file.
    TestFile file;
    QVERIFY(file.openInRunDirectory(m_dir->path()));
    for (const QString &sql : { QStringLiteral("pragma page_size"), QStringLiteral("pragma encoding"),
             QStringLiteral("pragma auto_vacuum"), QStringLiteral("select type, name, sql from sqlite_master") })
        QCOMPARE(backup.rows(sql), file.rows(sql));
    QCOMPARE(backup.rows(QStringLiteral("pragma page_size")), QStringList { QStringLiteral("1024") });
}

void PgRecordsTest::lostConnectionIsToldAndMendedByTheNextCommand()
{
    fill();
    // The server ends every session of ours, as a restart would.
    QVERIFY(m_server->admin()
                .execute("select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() "
                         "and pid <> pg_backend_pid()")
                .ok());
    Record added;
    added.applicant = QStringLiteral("断线后");
    const StoreResult<> lost = m_pg->insert(added);
    QVERIFY(!lost.ok());
    QCOMPARE(lost.fault(), StoreFault::Disconnected);
    QCOMPARE(
        FaultWording::told(FaultWording::Command::Save, lost.fault()).text, QStringLiteral("与服务器的连接已断开！"));
    // The next command connects again.
    QVERIFY(m_pg->insert(added).ok());
    bool ok = false;
    QCOMPARE(rowsOf(*m_pg, RecordView(), &ok).size(), sampleRecords().size() + 1);
    QVERIFY(ok);
}

void PgRecordsTest::aLogOfManyChunksReadsAsItsBackup()
{
    const int records = fillMany();
    QVERIFY(records > 3 * 8192);
    const QString path = m_dir->filePath(QStringLiteral("backup.qzpt"));
    QVERIFY(m_pg->copyTo(path));
    TestFile backup;
    QVERIFY(backup.open(path));
    bool ok = false;
    const QStringList all = rowsOf(*m_pg, RecordView(), &ok);
    QVERIFY(ok);
    QCOMPARE(all.size(), records);
    QCOMPARE(rowsOf(backup, RecordView()), all);
    // Every order of a few views, the server's reading against the file's, chunk borders and all.
    std::vector<RecordView> views(4);
    views[1].kind = ViewKind::NotArrived;
    views[2].kind = ViewKind::DateRange;
    views[2].first = QDate(2015, 1, 1);
    views[2].last = QDate(2015, 12, 31);
    views[3].kind = ViewKind::FieldSearch;
    views[3].searchField = RecordFields::Entity;
    views[3].searchText = QStringLiteral("anna");
    for (RecordView view : views) {
        for (const StoredOrder order :
            { StoredOrder::Newest, StoredOrder::Month, StoredOrder::Date, StoredOrder::Weekday }) {
            for (const SortDirection direction : { SortDirection::Descending, SortDirection::Ascending }) {
                view.order = order;
                view.direction = direction;
                bool serverOk = false;
                const QStringList rows = rowsOf(*m_pg, view, &serverOk);
                QVERIFY(serverOk);
                QCOMPARE(rows, rowsOf(backup, view));
            }
        }
    }
}

void PgRecordsTest::aStoppedReadingLeavesTheConnectionReady()
{
    const int records = fillMany();
    RecordView byDate;
    byDate.order = StoredOrder::Date;
    // Stopped in the middle of a chunk: nothing more is handed over.
    int handed = 0;
    const ViewReading stopped = m_pg->readView(
        byDate, [&handed] { return handed >= 10000; }, [&handed](const StoredRow &) { ++handed; });
    QVERIFY(stopped.cancelled);
    QCOMPARE(handed, 10000);
    // Stopped before the server has sorted: the server is told to stop, and nothing is handed over.
    handed = 0;
    const ViewReading early = m_pg->readView(
        byDate, [] { return true; }, [&handed](const StoredRow &) { ++handed; });
    QVERIFY(early.cancelled);
    QCOMPARE(handed, 0);
    // The next readings get every record: no stop reaches them.
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        QCOMPARE(rowsOf(*m_pg, byDate, &ok).size(), records);
        QVERIFY(ok);
    }
}

void PgRecordsTest::aBackupThatBreaksOffLeavesTheFileBefore_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("connection lost before the rows") << false;
    QTest::newRow("disk full halfway") << true;
}

void PgRecordsTest::aBackupThatBreaksOffLeavesTheFileBefore()
{
    QFETCH(bool, diskFull);
    QVERIFY(fillMany() > 0);
    const QString path = m_dir->filePath(QStringLiteral("backup.qzpt"));
    {
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("the backup of yesterday");
    }
    bool copied = true;
    if (diskFull) {
        // The file of 24,000 records is some 2 MB: the writing fails after a few chunks' rows.
        FileSizeLimit limit(256 * 1024);
        if (!limit.isActive())
            QSKIP("no file size limit on this system");
        copied = m_pg->copyTo(path).ok();
    } else {
        // Another session holds the table, so the backup waits for it; then the server ends the
        // backup's session, as a restart would.
        PgConnection holder;
        QVERIFY(holder.open(m_server->conninfo()));
        QVERIFY(holder.execute("begin").ok());
        QVERIFY(holder.execute("lock table main_qzpt_com in access exclusive mode").ok());
        std::thread backup([&] { copied = m_pg->copyTo(path).ok(); });
        bool ended = false;
        QElapsedTimer waiting;
        waiting.start();
        while (!ended && waiting.elapsed() < 20000) {
            QTest::qWait(20);
            ended = m_server->admin()
                        .execute("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                                 "where datname = current_database() and wait_event_type = 'Lock'")
                        .integer(0, 0)
                > 0;
        }
        holder.execute("rollback");
        backup.join();
        QVERIFY(ended);
    }
    QVERIFY(!copied);
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), QByteArray("the backup of yesterday"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
}

// The window's title says which login works on which log: two recruiters' windows side by side
// are told apart.
void PgRecordsTest::whereNamesTheLogin()
{
    const QString login = m_server->createLogin(QStringLiteral("alice"));
    QVERIFY(!login.isEmpty());
    PgRecords alice(m_server->conninfo(login));
    QVERIFY2(alice.openInRunDirectory(QString()), qPrintable(alice.errorMessage()));
    const QString database = m_server->admin().execute("select current_database()").text(0, 0);
    const QString where = alice.where();
    QVERIFY2(where.startsWith(login + QStringLiteral(" · ") + database + QLatin1Char('@')), qPrintable(where));
}

// Two recruiters import the same file of new pairs at the same moment: however their batches meet,
// each pair is added once, and the other import updates it.
void PgRecordsTest::importsOfOneFileAtOnceAddEachPairOnce()
{
    PgConnection &admin = m_server->admin();
    std::vector<std::unique_ptr<PgRecords>> recruiters;
    for (const char *name : { "alice", "bob" }) {
        const QString login = m_server->createLogin(QLatin1String(name));
        QVERIFY(admin.execute("grant select, insert, update on main_qzpt_com to " + admin.identifier(login)).ok());
        QVERIFY(admin.execute("grant execute on function main_qzpt_com_lock_for_import() to " + admin.identifier(login))
                    .ok());
        recruiters.push_back(std::make_unique<PgRecords>(m_server->conninfo(login)));
        QVERIFY2(recruiters.back()->openInRunDirectory(QString()), qPrintable(recruiters.back()->errorMessage()));
    }
    constexpr int pairs = 20000;
    QStringList lines;
    for (int i = 0; i < pairs; ++i)
        lines << QStringLiteral("2016-05-%1,远帆,小王,应聘者%2,139%3,老李,否,,否")
                     .arg(1 + i % 28)
                     .arg(i)
                     .arg(i, 8, 10, QLatin1Char('0'));
    const QByteArray file = importFile(lines);

    for (int round = 0; round < 2; ++round) {
        QVERIFY(admin.execute("delete from main_qzpt_com").ok());
        ImportProgress progress[2];
        CsvImport::Outcome outcomes[2] {};
        std::vector<std::thread> imports;
        for (int r = 0; r < 2; ++r)
            imports.emplace_back([&, r] { outcomes[r] = CsvImport::run(*recruiters[size_t(r)], file, progress[r]); });
        for (std::thread &t : imports)
            t.join();
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(outcomes[r], CsvImport::Outcome::Finished);
            QCOMPARE(progress[r].added + progress[r].updated, pairs);
        }
        QCOMPARE(progress[0].added + progress[1].added, pairs);
        const PgResult counted = admin.execute("select count(*), count(distinct (yps, tel)) from main_qzpt_com");
        QCOMPARE(counted.integer(0, 0), pairs);
        QCOMPARE(counted.integer(0, 1), pairs);
    }
}

// The live list asks which server processes are the program's own whenever a notification comes,
// on the window's thread: the answer never waits for a reading that holds a session.
void PgRecordsTest::sessionsAreToldDuringAReading()
{
    fill();
    const std::vector<int> before = m_pg->sessionPids();
    QVERIFY(!before.empty());
    std::atomic<bool> reading { false };
    std::atomic<bool> release { false };
    std::thread reader([&] {
        m_pg->readView(RecordView(), {}, [&](const StoredRow &) {
            reading = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    while (!reading)
        std::this_thread::yield();
    std::atomic<bool> told { false };
    std::vector<int> during;
    std::thread asker([&] {
        during = m_pg->sessionPids();
        told = true;
    });
    const bool answered = QTest::qWaitFor([&] { return told.load(); }, 3000);
    release = true;
    reader.join();
    asker.join();
    QVERIFY(answered);
    // The reader's process is among them once it has read.
    QVERIFY(during.size() >= before.size());
}

// The charts' counts while a reading of the whole view still runs (seconds over a slow link) are
// answered at once, the same as without it.
void PgRecordsTest::countsDoNotWaitForAReading()
{
    fill();
    const StoreResult<std::array<int, 12>> alone = m_pg->countMonthly(2015, MonthlyMeasure::All);
    const StoreResult<FlagCount> rangeAlone
        = m_pg->countRange(QDate(2015, 1, 1), QDate(2016, 12, 31), RecordFields::Arrived);
    QVERIFY(alone.ok() && rangeAlone.ok());
    std::atomic<bool> reading { false };
    std::atomic<bool> release { false };
    std::thread reader([&] {
        m_pg->readView(RecordView(), {}, [&](const StoredRow &) {
            reading = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    while (!reading)
        std::this_thread::yield();
    std::atomic<bool> counted { false };
    std::optional<StoreResult<std::array<int, 12>>> monthly;
    std::optional<StoreResult<FlagCount>> range;
    std::thread counter([&] {
        monthly = m_pg->countMonthly(2015, MonthlyMeasure::All);
        range = m_pg->countRange(QDate(2015, 1, 1), QDate(2016, 12, 31), RecordFields::Arrived);
        counted = true;
    });
    const bool answered = QTest::qWaitFor([&] { return counted.load(); }, 5000);
    release = true;
    reader.join();
    counter.join();
    QVERIFY(answered);
    QVERIFY(monthly->ok() && range->ok());
    QCOMPARE(monthly->value(), alone.value());
    QCOMPARE(range->value().yes, rangeAlone.value().yes);
    QCOMPARE(range->value().no, rangeAlone.value().no);
}

// A record that a colleague holds in an open transaction (psql, a long import) is met like a busy
// file: the save gives up after a few seconds, as busy, instead of waiting as long as the colleague.
void PgRecordsTest::aRecordHeldByAColleagueIsBusy()
{
    fill();
    Record mine = versionOf(5);
    QVERIFY(mine.version > 0);
    PgConnection colleague;
    QVERIFY(colleague.open(m_server->conninfo()));
    QVERIFY(colleague.execute("begin").ok());
    QVERIFY(colleague.execute("update main_qzpt_com set bs = 'held' where id = 5").ok());
    mine.remark = QStringLiteral("我改的");
    const StoreResult<> waited = m_pg->update(mine);
    QVERIFY(!waited.ok());
    QCOMPARE(waited.fault(), StoreFault::Busy);
    QVERIFY(colleague.execute("rollback").ok());
    // Let go, the same save goes through.
    QVERIFY(m_pg->update(mine).ok());
}

// The records' table on a small filesystem of its own that fills while an import runs: the import
// stops at the line the server could not store, says that the disk is full as the file's import
// does, and counts no line as failed; a save on the full disk says the same.
void PgRecordsTest::fullDiskStopsTheImport()
{
    SmallFileSystem small(640 * 1024);
    if (!small.isActive())
        QSKIP("a small file system for a tablespace is mounted by root alone, on Linux: run the tests as root");
    // The server, which runs as postgres, keeps the tablespace in a folder of its own there.
    const QString place = QDir(small.path()).filePath(QStringLiteral("space"));
    QVERIFY(QDir().mkpath(place));
    QVERIFY(QProcess::execute(QStringLiteral("chown"), { QStringLiteral("postgres"), place }) == 0);
    PgConnection &admin = m_server->admin();
    const QByteArray space = "small_" + QByteArray::number(getpid());
    const PgResult made = admin.execute("create tablespace " + space + " location '" + place.toUtf8() + "'");
    const auto unmount = [&] {
        admin.execute("alter table main_qzpt_com set tablespace pg_default");
        admin.execute("drop tablespace if exists " + space);
    };
    if (!made.ok()) {
        unmount();
        QFAIL(qPrintable(made.message()));
    }
    QVERIFY(admin.execute("alter table main_qzpt_com set tablespace " + space).ok());

    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("2016-05-%1,远帆,小王,应聘者%2,139%3,老李,否,备注备注备注,否")
                     .arg(1 + i % 28)
                     .arg(i)
                     .arg(i, 8, 10, QLatin1Char('0'));
    ImportProgress progress;
    const CsvImport::Outcome outcome = CsvImport::run(*m_pg, importFile(lines), progress);
    const qint64 stored = admin.execute("select count(*) from main_qzpt_com").integer(0, 0);
    Record more;
    more.applicant = QStringLiteral("李四");
    more.telephone = QStringLiteral("139");
    StoreResult<> saved = m_pg->insert(more);
    for (int i = 0; saved.ok() && i < 1000; ++i)
        saved = m_pg->insert(more);
    unmount();

    QCOMPARE(outcome, CsvImport::Outcome::DatabaseUnavailable);
    QCOMPARE(progress.fault.load(), StoreFault::DiskFull);
    // A batch that failed keeps the space it took: the lines stored one by one after it may be none.
    QVERIFY2(stored < lines.size(), qPrintable(QString::number(stored)));
    QCOMPARE(countersOf(progress), QStringLiteral("%1 0 0 0").arg(stored));
    // The line after the last one stored (the header is line 1).
    QCOMPARE(progress.stoppedAtLine.load(), int(stored) + 2);
    QCOMPARE(FaultWording::told(FaultWording::Command::Import, progress.fault).text,
        QStringLiteral("磁盘空间已满，无法写入数据库！"));
    QVERIFY(!saved.ok());
    QCOMPARE(saved.fault(), StoreFault::DiskFull);
}

// An administrator's time limit for the whole database does not stop the program's readings, which
// set their own; a reading the server stops all the same (an administrator cancels it) is told as
// the server's doing, not taken for the program's own cancellation.
void PgRecordsTest::readingsSetTheirOwnLimits()
{
    PgConnection &admin = m_server->admin();
    QVERIFY(admin
                .execute("insert into main_qzpt_com (addtime, yps, tel) select '2016-05-01', 'a' || n, n::text"
                         " from generate_series(1, 200000) n")
                .ok());
    const QByteArray database = admin.execute("select current_database()").bytes(0, 0);
    QVERIFY(admin.execute("alter database " + database + " set statement_timeout = '30ms'").ok());
    PgRecords store(m_server->conninfo());
    QVERIFY(store.openInRunDirectory(QString()));
    for (const ViewKind kind : { ViewKind::All, ViewKind::DateRange }) {
        RecordView view;
        view.kind = kind;
        view.first = QDate(2016, 1, 1);
        view.last = QDate(2016, 12, 31);
        int rows = 0;
        const ViewReading reading = store.readView(
            view, [] { return false; }, [&rows](const StoredRow &) { ++rows; });
        QVERIFY(reading.ok);
        QCOMPARE(rows, 200000);
    }
    QVERIFY(store.countMonthly(2016, MonthlyMeasure::All).ok());
    QVERIFY(admin.execute("alter database " + database + " reset statement_timeout").ok());

    // Cancelled by the server as the first rows arrive.
    const std::vector<int> pids = store.sessionPids();
    PgConnection other;
    QVERIFY(other.open(m_server->conninfo()));
    bool cancelledOnce = false;
    const ViewReading reading = store.readView(
        RecordView(), [] { return false; },
        [&](const StoredRow &) {
            if (!cancelledOnce) {
                cancelledOnce = true;
                for (const int pid : pids)
                    other.execute("select pg_cancel_backend($1)", { pid });
            }
        });
    QVERIFY(!reading.ok);
    QVERIFY(!reading.cancelled);
    QCOMPARE(reading.fault, StoreFault::Cancelled);
    QCOMPARE(FaultWording::told(FaultWording::Command::Read, reading.fault).text,
        QStringLiteral("服务器中止了本次读取（超出了服务器的时间限制），请稍后再试！"));
}

QTEST_GUILESS_MAIN(PgRecordsTest)
#include "PgRecordsTest.moc"
