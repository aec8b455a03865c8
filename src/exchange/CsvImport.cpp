#include "CsvImport.h"

#include "CsvFormat.h"
#include "DateText.h"
#include "KeyTable.h"

#include <QElapsedTimer>

namespace {

// How long one batch may hold the connection: the window waits no longer than this for it.
constexpr int batchMilliseconds = 30;
constexpr int batchLines = 5000;

enum class Result { Skipped, Added, AddFailed, Updated, UpdateFailed };

bool hasQuote(const QString &text)
{
    return text.contains(QLatin1Char('\''));
}

class Importer {
public:
    Importer(RecordStore &db, const QByteArray &bytes, ImportProgress &progress)
        : m_db(db)
        , m_bytes(bytes)
        , m_reader(bytes)
        , m_progress(progress)
    {
    }

    CsvImport::Outcome run();

private:
    bool loadKeys();
    void refreshKeys(RecordBatch &batch);
    Result storeLine(RecordBatch &batch, const CsvFormat::Record &record);
    bool candidateExists(RecordBatch &batch, const std::vector<qint64> &ids, const ImportedLine &line);
    void count(Result result, int sign);
    // Ends the import before the line at position, for the store's fault.
    void stopAt(qsizetype position, StoreFault fault);

    RecordStore &m_db;
    const QByteArray &m_bytes;
    CsvFormat::Reader m_reader;
    ImportProgress &m_progress;
    CsvFormat::FieldDecoder m_decoder;
    KeyTable m_keys;
    int m_watcher = 0;
    std::vector<qint64> m_ids;
    ImportedLine m_line; // kept: its texts' buffers are reused line after line
};

void Importer::count(Result result, int sign)
{
    switch (result) {
    case Result::Skipped:
        return;
    case Result::Added:
        m_progress.added += sign;
        break;
    case Result::AddFailed:
        m_progress.addFailed += sign;
        break;
    case Result::Updated:
        m_progress.updated += sign;
        break;
    case Result::UpdateFailed:
        m_progress.updateFailed += sign;
        break;
    }
    m_progress.lines += sign;
}

bool Importer::loadKeys()
{
    // Without every stored pair a line could add a record that it should update.
    return m_db.readPairs([this](qint64 id, const QString &applicant, const QString &telephone) {
        m_keys.insert(KeyTable::hashOf(applicant, telephone), id);
    });
}

void Importer::refreshKeys(RecordBatch &batch)
{
    // Records that the user added or changed since the last batch.
    QString applicant;
    QString telephone;
    for (const qint64 id : batch.takeChangedRows(m_watcher)) {
        if (batch.pairOf(id, applicant, telephone))
            m_keys.insert(KeyTable::hashOf(applicant, telephone), id);
    }
}

bool Importer::candidateExists(RecordBatch &batch, const std::vector<qint64> &ids, const ImportedLine &line)
{
    for (const qint64 id : ids) {
        if (batch.holdsPair(id, line))
            return true;
    }
    return false;
}

Result Importer::storeLine(RecordBatch &batch, const CsvFormat::Record &record)
{
    const auto &fields = record.fields;
    if (!record.hasComma)
        return Result::Skipped;
    // A short line cannot say what to store: it is not taken, and the summary says so.
    if (fields.size() < size_t(CsvFormat::FieldCount))
        return Result::AddFailed;

    // Fields by their place in the export line; the flags are "是" or else "否".
    const auto field = [&](RecordFields::Field f) { return m_decoder.decode(fields[RecordFields::exportColumn(f)]); };
    const auto flag = [&](RecordFields::Field f) { return Record::isYes(field(f)) ? Record::yes() : Record::no(); };
    ImportedLine &line = m_line;
    Record &r = line.record;
    const QDate date = DateText::parse(field(RecordFields::Date));
    r.date = date.isValid() ? DateText::dateText(date) : QString();
    r.entity = field(RecordFields::Entity);
    r.inviter = field(RecordFields::Inviter);
    r.applicant = field(RecordFields::Applicant);
    r.telephone = field(RecordFields::Telephone);
    r.interviewer = field(RecordFields::Interviewer);
    r.arrived = flag(RecordFields::Arrived);
    r.remark = field(RecordFields::Remark);
    r.followedUp = flag(RecordFields::FollowedUp);
    // The file's own bytes are the GBK form of the pair and the remark.
    line.applicantBytes = fields[RecordFields::exportColumn(RecordFields::Applicant)];
    line.telephoneBytes = fields[RecordFields::exportColumn(RecordFields::Telephone)];
    line.remarkBytes = fields[RecordFields::exportColumn(RecordFields::Remark)];

    // A quote in the pair makes the lookup fail, and the line then fails as an add.
    if (hasQuote(r.applicant) || hasQuote(r.telephone))
        return Result::AddFailed;

    const quint64 hash = KeyTable::hashOf(r.applicant, r.telephone);
    m_ids.clear();
    m_keys.find(hash, m_ids);
    if (!m_ids.empty()) {
        // A date that does not read as one would drop the record out of every date order, range and
        // chart: the line fails and the record keeps its date, as an add without a date fails.
        if (!date.isValid() || !RecordStore::acceptsTexts(r))
            return candidateExists(batch, m_ids, line) ? Result::UpdateFailed : Result::AddFailed;
        int changed = 0;
        bool failed = false;
        for (const qint64 id : m_ids) {
            // A record that holds the line's values is not written again: importing an export back
            // with a few lines changed writes those few records, not the whole file.
            if (batch.holdsLine(id, line)) {
                ++changed;
                continue;
            }
            const int n = batch.updateFromLine(id, line);
            if (n < 0)
                failed = true;
            else
                changed += n;
        }
        if (failed)
            return Result::UpdateFailed;
        if (changed > 0)
            return Result::Updated;
        // Every candidate was deleted or changed meanwhile: the pair is new after all.
    }

    if (!date.isValid())
        return Result::AddFailed;
    const qint64 id = batch.insert(r);
    if (id < 0)
        return Result::AddFailed;
    m_keys.insert(hash, id);
    return Result::Added;
}

void Importer::stopAt(qsizetype position, StoreFault fault)
{
    m_reader.seek(position);
    m_progress.bytesDone = position;
    m_progress.fault = fault;
    m_progress.stoppedAtLine = CsvFormat::lineNumberAt(m_bytes, position);
}

CsvImport::Outcome Importer::run()
{
    m_progress.bytesTotal = m_reader.size();
    m_watcher = m_db.watchChanges();
    CsvImport::Outcome outcome = CsvImport::Outcome::Finished;
    if (!loadKeys()) {
        stopAt(m_reader.position(), StoreFault::Io);
        outcome = CsvImport::Outcome::DatabaseUnavailable;
    }

    CsvFormat::Record record;
    std::vector<Result> results;
    while (outcome == CsvImport::Outcome::Finished) {
        if (m_progress.stop) {
            m_progress.stoppedAtLine = CsvFormat::lineNumberAt(m_bytes, m_reader.position());
            outcome = CsvImport::Outcome::Stopped;
            break;
        }
        const qsizetype batchStart = m_reader.position();
        results.clear();
        bool more = true;
        bool lost = false;
        StoreFault fault = StoreFault::None;
        {
            const std::unique_ptr<RecordBatch> held = m_db.beginBatch();
            RecordBatch &batch = *held;
            fault = batch.fault();
            if (fault == StoreFault::None) {
                refreshKeys(batch);
                QElapsedTimer timer;
                timer.start();
                while (int(results.size()) < batchLines && timer.elapsed() < batchMilliseconds) {
                    if (!m_reader.next(record)) {
                        more = false;
                        break;
                    }
                    const Result result = storeLine(batch, record);
                    results.push_back(result);
                    count(result, 1);
                    m_progress.bytesDone = m_reader.position();
                    // A statement that the store could not take: which lines of the batch stand
                    // is found out line by line below.
                    if (batch.transactionLost() || batch.fault() != StoreFault::None) {
                        lost = true;
                        break;
                    }
                    if (m_progress.stop)
                        break;
                }
                lost = !batch.commit() || lost;
                if (batch.isLocked())
                    fault = StoreFault::Busy;
                batch.takeChangedRows(m_watcher); // this batch's own rows
            }
        }
        if (fault != StoreFault::None) {
            // Another program holds the database: nothing of this batch is stored, so its lines
            // count nowhere, and the import ends where the stored lines end.
            for (const Result result : results)
                count(result, -1);
            stopAt(batchStart, fault);
            outcome = CsvImport::Outcome::DatabaseUnavailable;
            break;
        }
        if (lost) {
            // SQLite undid the batch, or the store refused one of its statements (a full disk, for
            // one): take its lines back and store them one by one, so that each is counted as what
            // became of it, up to the first line that the store cannot take. The import stops
            // there: every later line would fail the same way, through no fault of its own.
            for (const Result result : results)
                count(result, -1);
            const qsizetype batchEnd = m_reader.position();
            m_reader.seek(batchStart);
            while (m_reader.position() < batchEnd) {
                const qsizetype lineStart = m_reader.position();
                if (!m_reader.next(record))
                    break;
                const std::unique_ptr<RecordBatch> single = m_db.beginBatch();
                Result result = Result::Skipped;
                if (single->fault() == StoreFault::None) {
                    refreshKeys(*single);
                    result = storeLine(*single, record);
                    if (single->fault() == StoreFault::None)
                        single->commit();
                    single->takeChangedRows(m_watcher);
                }
                if (single->fault() != StoreFault::None) {
                    stopAt(lineStart, single->fault());
                    outcome = CsvImport::Outcome::DatabaseUnavailable;
                    break;
                }
                count(result, 1);
            }
        }
        if (!more)
            break;
    }
    m_db.unwatchChanges(m_watcher);
    return outcome;
}

}

QString ImportProgress::summary() const
{
    return QStringLiteral("【导入CSV】添加成功：") + QString::number(added) + QStringLiteral("个，失败：")
        + QString::number(addFailed) + QStringLiteral("个。更新成功：") + QString::number(updated)
        + QStringLiteral("个，失败：") + QString::number(updateFailed) + QStringLiteral("个。");
}

namespace CsvImport {

Outcome run(RecordStore &db, const QByteArray &bytes, ImportProgress &progress)
{
    if (!CsvFormat::isExportFile(bytes))
        return Outcome::NotAnExportFile;
    Importer importer(db, bytes, progress);
    return importer.run();
}

}
