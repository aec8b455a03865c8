// Every field of RecordFields, each holding a value of its own, written and read back by every path
// of both stores: a reading of a view (every kind of statement each store reads one by), a save, an
// import's update and add, the finding of a record, the import's pairs, and on a server its history,
// its backup to a single-user file and the upload of a file. A field that one statement leaves out,
// or whose column it takes for another's, comes back wrong here. In the probe build the records have
// a field more (RecordFields::Channel), which so proves to reach every statement.
#include "ImportSession.h"
#include "PgConnection.h"
#include "PgRecords.h"
#include "ServerUpload.h"
#include "TestFile.h"
#include "RunDirectory.h"
#include "TeamExtras.h"
#include "TestServer.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

// A record whose fields all differ from each other, and from those of another round.
Record distinctRecord(int round)
{
    Record record;
    for (int f = 0; f < RecordFields::Count; ++f) {
        const auto field = RecordFields::Field(f);
        QString &value = RecordFields::value(record, field);
        if (RecordFields::kind(field) == RecordFields::Kind::Date)
            value = QDate(2015, 3, 7).addDays(round).toString(Qt::ISODate);
        else
            value = RecordFields::caption(field) + QLatin1Char('|') + QLatin1String(RecordFields::column(field))
                + QLatin1Char('|') + QString::number(round);
    }
    // The views of a flag find it, and each round changes it.
    record.arrived = round % 2 ? Record::yes() : Record::no();
    return record;
}

QStringList fieldsOf(const Record &record)
{
    QStringList fields;
    for (int f = 0; f < RecordFields::Count; ++f)
        fields << RecordFields::value(record, RecordFields::Field(f));
    return fields;
}

struct ReadRow {
    qint64 id = 0;
    QStringList fields;
};

std::vector<ReadRow> readRows(RecordReading &store, const RecordView &view)
{
    std::vector<ReadRow> rows;
    const ViewReading reading = store.readView(view, {}, [&rows](const StoredRow &stored) {
        ReadRow row;
        row.id = stored.id;
        for (const QByteArrayView &field : stored.fields)
            row.fields << (field.data() ? QString::fromUtf8(field) : QString());
        rows.push_back(row);
    });
    if (!reading.ok)
        rows.clear();
    return rows;
}

// The views whose statements differ: every record, a flag's, a date range, a search of the last field.
std::vector<std::pair<const char *, RecordView>> viewsOf(const Record &record)
{
    RecordView all;
    RecordView arrived;
    arrived.kind = Record::isYes(record.arrived) ? ViewKind::Arrived : ViewKind::NotArrived;
    RecordView dated;
    dated.kind = ViewKind::DateRange;
    dated.first = dated.last = QDate::fromString(record.date, Qt::ISODate);
    dated.order = StoredOrder::Date;
    RecordView searched;
    searched.kind = ViewKind::FieldSearch;
    searched.searchField = RecordFields::Field(RecordFields::Count - 1);
    searched.searchText = RecordFields::value(record, searched.searchField);
    return { { "every record", all }, { "flag", arrived }, { "date range", dated }, { "search", searched } };
}

// Every view reads the one record with every field as it was written; its id.
qint64 checkViews(RecordReading &store, const Record &record)
{
    qint64 id = 0;
    for (const auto &[name, view] : viewsOf(record)) {
        const std::vector<ReadRow> rows = readRows(store, view);
        if (rows.size() != 1) {
            qWarning("view %s: %d rows", name, int(rows.size()));
            return 0;
        }
        if (rows.front().fields != fieldsOf(record)) {
            qWarning("view %s: %s", name, qPrintable(rows.front().fields.join(QLatin1Char(','))));
            return 0;
        }
        id = rows.front().id;
    }
    return id;
}

ImportedLine lineOf(const Record &record)
{
    ImportedLine line;
    line.record = record;
    line.applicantBytes = record.applicant.toUtf8();
    line.telephoneBytes = record.telephone.toUtf8();
    line.remarkBytes = record.remark.toUtf8();
    return line;
}

// Writes one line through an import's batch and commits it; its outcome.
LineOutcome importLine(RecordImport &store, const LineWrite &write)
{
    std::unique_ptr<ImportSession> session = store.beginImport();
    std::vector<LineOutcome> done;
    session->write(write, done);
    session->flush(done);
    if (done.size() != 1 || !session->commit())
        return LineOutcome();
    return done.front();
}

} // namespace

class FieldsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyPathKeepsEveryField_data();
    void everyPathKeepsEveryField();
    void copiesKeepEveryField();

private:
    std::unique_ptr<TestServer> m_server;
};

void FieldsTest::init()
{
    if (!TestServer::isConfigured())
        QSKIP("no test server: run through ctest, which starts one");
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->problem().isEmpty(), qPrintable(m_server->problem()));
}

void FieldsTest::cleanup()
{
    m_server.reset();
}

void FieldsTest::everyPathKeepsEveryField_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void FieldsTest::everyPathKeepsEveryField()
{
    QFETCH(bool, onServer);
    QTemporaryDir dir;
    std::unique_ptr<PgRecords> server;
    TestFile file;
    RecordStore *store = &file.store();
    if (onServer) {
        server = std::make_unique<PgRecords>(m_server->conninfo());
        store = server.get();
        QVERIFY(store->openInRunDirectory(dir.path()));
    } else {
        QVERIFY(file.openInRunDirectory(dir.path()));
    }

    // Added, then read by every view, found by its pair and its id, and among the import's pairs.
    const Record first = distinctRecord(1);
    QVERIFY(store->insert(first).ok());
    const qint64 id = checkViews(*store, first);
    QVERIFY(id > 0);
    QCOMPARE(store->findPair(first.applicant, first.telephone).value(), RecordIds { id });
    QCOMPARE(store->findId(id).value(), RecordIds { id });
    QStringList pairs;
    QVERIFY(store
                ->readPairs([&pairs](qint64 pairId, const QString &applicant, const QString &telephone) {
                    pairs << QString::number(pairId) + QLatin1Char('|') + applicant + QLatin1Char('|') + telephone;
                })
                .ok());
    QCOMPARE(pairs, QStringList { QString::number(id) + QLatin1Char('|') + first.applicant + QLatin1Char('|') + first.telephone });

    // Saved with every field changed; on a server the history names each field that changed, in
    // the fields' order.
    Record saved = distinctRecord(2);
    saved.id = id;
    saved.version = 1;
    QVERIFY(store->update(saved).ok());
    QCOMPARE(checkViews(*store, saved), id);
    if (TeamExtras *team = store->team()) {
        const StoreResult<std::vector<HistoryEntry>> history = team->history(id);
        QVERIFY(history.ok());
        QCOMPARE(history->size(), size_t(2));
        const HistoryEntry &change = history->front();
        QCOMPARE(change.action, HistoryEntry::Changed);
        QStringList captions;
        QStringList afters;
        for (const HistoryEntry::FieldChange &field : change.changes) {
            captions << field.caption;
            afters << field.after;
        }
        QStringList allCaptions;
        for (int f = 0; f < RecordFields::Count; ++f)
            allCaptions << RecordFields::caption(RecordFields::Field(f));
        QCOMPARE(captions.join(QLatin1Char(',')), allCaptions.join(QLatin1Char(',')));
        QCOMPARE(afters, fieldsOf(saved));
    }

    // An import's line of the same pair takes every other field into the record; the pair stays.
    Record imported = distinctRecord(3);
    imported.applicant = saved.applicant;
    imported.telephone = saved.telephone;
    LineWrite update { lineOf(imported), { id }, false, 1 };
    QCOMPARE(importLine(*store, update).result, LineResult::Updated);
    QCOMPARE(checkViews(*store, imported), id);
    // The same line again finds the record holding its values already.
    QCOMPARE(importLine(*store, update).result, LineResult::Updated);
    QCOMPARE(checkViews(*store, imported), id);

    // A line of a pair no record holds adds a record of every field.
    QVERIFY(store->remove(id).ok());
    const Record added = distinctRecord(4);
    const LineOutcome outcome = importLine(*store, { lineOf(added), {}, false, 2 });
    QCOMPARE(outcome.result, LineResult::Added);
    QCOMPARE(checkViews(*store, added), outcome.addedId);
}

void FieldsTest::copiesKeepEveryField()
{
    // A log's backup is a single-user file of every field.
    QTemporaryDir dir;
    PgRecords log(m_server->conninfo());
    QVERIFY(log.openInRunDirectory(QString()));
    const Record record = distinctRecord(1);
    QVERIFY(log.insert(record).ok());
    const QString backupFolder = dir.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(RunDirectory::dataFolder(backupFolder)));
    QVERIFY(log.copyTo(RunDirectory::databaseFile(backupFolder)).ok());
    {
        TestFile backup;
        QVERIFY(backup.openInRunDirectory(backupFolder));
        QVERIFY(checkViews(backup.store(), record) > 0);
    }

    // A single-user file uploaded brings every field onto an empty log.
    const Record uploaded = distinctRecord(2);
    const QString fileFolder = dir.filePath(QStringLiteral("file"));
    {
        TestFile file;
        QVERIFY(file.openInRunDirectory(fileFolder));
        QVERIFY(file.store().insert(uploaded).ok());
    }
    QVERIFY(m_server->admin().execute("truncate main_qzpt_com, record_history").ok());
    QString said;
    QTextStream out(&said);
    QTextStream err(&said);
    QCOMPARE(ServerUpload::run(RunDirectory::databaseFile(fileFolder), m_server->admin(), out, err), 0);
    QVERIFY(checkViews(log, uploaded) > 0);
}

QTEST_GUILESS_MAIN(FieldsTest)
#include "FieldsTest.moc"
