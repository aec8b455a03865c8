#include "CsvImport.h"

#include "CsvFormat.h"
#include "DateText.h"
#include "KeyTable.h"
#include "RecordStore.h"
#include "SingleQuote.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

// How long one batch may hold the connection: the window waits no longer than this for it.
constexpr int batchMilliseconds = 30;
constexpr int batchLines = 5000;

using Result = LineResult;

class Importer {
public:
    Importer(RecordImport &db, const QByteArray &bytes, ImportProgress &progress, std::vector<ImportFailure> *failures)
        : m_db(db)
        , m_bytes(bytes)
        , m_reader(bytes)
        , m_progress(progress)
        , m_failures(failures)
    {
    }

    CsvImport::Outcome run();

private:
    StoreResult<> loadKeys();
    void refreshKeys(ImportSession &batch);
    // Before the batch's commit: the records changed since the last look, the batch's own left out.
    void keepOthersChanges(ImportSession &batch);
    // Reads the line and hands it to the batch as decided; its outcome comes back through take().
    // A line decided without the store (no record in it, a short line, a quote in the pair, no
    // date for a new pair) is counted at once.
    void storeLine(ImportSession &batch, const CsvFormat::Record &record);
    // Stores what the batch held back.
    void flush(ImportSession &batch);
    // Counts the outcomes the batch handed back; the records added join the key table.
    void take();
    // Counts the line's outcome; a failure is kept with the line's start and fault.
    void note(Result result, LineFault fault, qsizetype start);
    // The same for the line being stored.
    void note(Result result, LineFault fault = LineFault::StoreRefused) { note(result, fault, m_lineStart); }
    void count(Result result, int sign);
    // The outcomes counted since the last call stand: their failed lines are kept for the report.
    void keepResults();
    // The outcomes counted since the last keepResults() are taken back: their lines were not stored.
    void dropResults();
    // The failed lines kept, with their fields read again from the file, in the file's order.
    void reportFailures();
    // Ends the import before the line at position, for the store's fault.
    void stopAt(qsizetype position, StoreFault fault);

    RecordImport &m_db;
    const QByteArray &m_bytes;
    CsvFormat::Reader m_reader;
    ImportProgress &m_progress;
    std::vector<ImportFailure> *m_failures;
    CsvFormat::FieldDecoder m_decoder;
    KeyTable m_keys;
    int m_watcher = 0;
    LineWrite m_write; // kept: its texts' buffers are reused line after line
    std::vector<LineOutcome> m_done;
    std::vector<quint64> m_tagHashes; // the pair's hash of each line handed to the batch, by its tag
    std::vector<qsizetype> m_tagStarts; // where each of those lines starts in the file
    std::vector<LineFault> m_tagFaults; // why each of them fails, when the store says it failed
    qsizetype m_lineStart = 0; // where the line being stored starts in the file
    // The failed lines of the outcomes counted since the last keepResults(), and those that stand:
    // where each starts in the file, and why it failed. Their fields are read again at the end, so
    // that a line that succeeds costs nothing for the report.
    std::vector<std::pair<qsizetype, LineFault>> m_pendingFailures;
    std::vector<std::pair<qsizetype, LineFault>> m_keptFailures;
    std::unordered_set<quint64> m_held; // the hashes of the lines whose outcome has not come yet
    std::vector<Result> m_results; // what became of the batch's lines, counted so far
    // The records the batch added or may have written: a look after its commit finds them changed.
    // Gathered line by line and sorted once at the commit: cheaper than a set filled line by line.
    std::vector<qint64> m_own;
    // Records that others changed while a batch was under way, whose pairs the next batch reads.
    std::vector<qint64> m_othersChanged;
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

StoreResult<> Importer::loadKeys()
{
    // Without every stored pair a line could add a record that it should update.
    return m_db.readPairs([this](qint64 id, const QString &applicant, const QString &telephone) {
        m_keys.insert(KeyTable::hashOf(applicant, telephone), id);
    });
}

void Importer::refreshKeys(ImportSession &batch)
{
    // Records that the user added or changed since the last batch.
    QString applicant;
    QString telephone;
    std::vector<qint64> ids = batch.takeChangedRows(m_watcher);
    ids.insert(ids.end(), m_othersChanged.begin(), m_othersChanged.end());
    m_othersChanged.clear();
    for (const qint64 id : ids) {
        if (batch.pairOf(id, applicant, telephone))
            m_keys.insert(KeyTable::hashOf(applicant, telephone), id);
    }
}

void Importer::keepOthersChanges(ImportSession &batch)
{
    // A server takes others' writes while a batch is under way, so the look after the commit finds
    // theirs beside the batch's own: theirs must still reach the key table, or a line of their pair
    // would add the record again.
    std::sort(m_own.begin(), m_own.end());
    for (const qint64 id : batch.takeChangedRows(m_watcher)) {
        if (!std::binary_search(m_own.begin(), m_own.end(), id))
            m_othersChanged.push_back(id);
    }
    m_own.clear();
}

void Importer::note(Result result, LineFault fault, qsizetype start)
{
    m_results.push_back(result);
    count(result, 1);
    if (m_failures && (result == Result::AddFailed || result == Result::UpdateFailed))
        m_pendingFailures.emplace_back(start, fault);
}

void Importer::keepResults()
{
    m_keptFailures.insert(m_keptFailures.end(), m_pendingFailures.begin(), m_pendingFailures.end());
    m_pendingFailures.clear();
    m_results.clear();
}

void Importer::dropResults()
{
    for (const Result result : m_results)
        count(result, -1);
    m_pendingFailures.clear();
    m_results.clear();
}

void Importer::reportFailures()
{
    keepResults();
    if (!m_failures)
        return;
    std::sort(m_keptFailures.begin(), m_keptFailures.end());
    CsvFormat::Reader reader(m_bytes);
    CsvFormat::Record record;
    int line = 1;
    qsizetype counted = 0;
    for (const auto &[start, fault] : m_keptFailures) {
        line += int(std::count(m_bytes.constData() + counted, m_bytes.constData() + start, '\n'));
        counted = start;
        reader.seek(start);
        if (!reader.next(record))
            continue;
        ImportFailure failure;
        failure.line = line;
        failure.fault = fault;
        for (const QByteArray &field : record.fields)
            failure.fields.append(m_decoder.decode(field));
        m_failures->push_back(std::move(failure));
    }
}

void Importer::take()
{
    for (const LineOutcome &outcome : m_done) {
        const quint64 hash = m_tagHashes[size_t(outcome.tag)];
        m_held.erase(hash);
        if (outcome.result == Result::Added) {
            m_keys.insert(hash, outcome.addedId);
            m_own.push_back(outcome.addedId);
        }
        note(outcome.result, m_tagFaults[size_t(outcome.tag)], m_tagStarts[size_t(outcome.tag)]);
    }
    m_done.clear();
}

void Importer::flush(ImportSession &batch)
{
    batch.flush(m_done);
    take();
    // Lines that the store could not take have no outcome: the batch is lost and done again.
    m_held.clear();
}

void Importer::storeLine(ImportSession &batch, const CsvFormat::Record &record)
{
    const auto &fields = record.fields;
    if (!record.hasComma)
        return note(Result::Skipped);
    // A short line cannot say what to store: it is not taken, and the summary says so.
    if (fields.size() < size_t(CsvFormat::FieldCount))
        return note(Result::AddFailed, LineFault::MissingFields);

    // Fields by their place in the export line; the flags are "是" or else "否", the date in the
    // list's form or empty when it reads as none.
    ImportedLine &line = m_write.line;
    Record &r = line.record;
    QDate date;
    for (int f = 0; f < RecordFields::Count; ++f) {
        const auto field = RecordFields::Field(f);
        const QString text = m_decoder.decode(fields[RecordFields::exportColumn(field)]);
        QString &value = RecordFields::value(r, field);
        switch (RecordFields::kind(field)) {
        case RecordFields::Kind::Text:
            value = text;
            break;
        case RecordFields::Kind::Flag:
            value = Record::isYes(text) ? Record::yes() : Record::no();
            break;
        case RecordFields::Kind::Date:
            date = DateText::parseSpreadsheet(text);
            value = date.isValid() ? DateText::dateText(date) : QString();
            break;
        }
    }
    // The file's own bytes are the GBK form of the pair and the remark.
    line.applicantBytes = fields[RecordFields::exportColumn(RecordFields::Applicant)];
    line.telephoneBytes = fields[RecordFields::exportColumn(RecordFields::Telephone)];
    line.remarkBytes = fields[RecordFields::exportColumn(RecordFields::Remark)];

    // A quote in the pair makes the lookup fail, and the line then fails as an add.
    if (SingleQuote::in(r.applicant) || SingleQuote::in(r.telephone))
        return note(Result::AddFailed, LineFault::SingleQuote);

    const quint64 hash = KeyTable::hashOf(r.applicant, r.telephone);
    // A line held back with the same pair (or the same hash) may add the record that this one is to
    // update, or change it before this one does: it is stored first.
    if (m_held.count(hash))
        flush(batch);
    m_write.candidates.clear();
    m_keys.find(hash, m_write.candidates);
    // A date that does not read as one would drop the record out of every date order, range and
    // chart: the line fails and a record keeps its date, as an add without a date fails.
    m_write.unwritable = !date.isValid() || SingleQuote::inAny(r);
    const LineFault fault = !m_write.unwritable ? LineFault::StoreRefused
        : date.isValid()                        ? LineFault::SingleQuote
                                                : LineFault::UnreadableDate;
    if (m_write.unwritable && m_write.candidates.empty())
        return note(Result::AddFailed, fault);

    m_own.insert(m_own.end(), m_write.candidates.begin(), m_write.candidates.end());
    m_write.tag = int(m_tagHashes.size());
    m_tagHashes.push_back(hash);
    m_tagStarts.push_back(m_lineStart);
    m_tagFaults.push_back(fault);
    m_held.insert(hash);
    batch.write(m_write, m_done);
    take();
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
    const StoreResult<> keys = loadKeys();
    if (!keys) {
        // As the store says it: another program's lock, a file that cannot be read, a server that
        // cannot be reached.
        stopAt(m_reader.position(), keys.fault());
        outcome = CsvImport::Outcome::DatabaseUnavailable;
    }

    CsvFormat::Record record;
    while (outcome == CsvImport::Outcome::Finished) {
        if (m_progress.stop) {
            m_progress.stoppedAtLine = CsvFormat::lineNumberAt(m_bytes, m_reader.position());
            outcome = CsvImport::Outcome::Stopped;
            break;
        }
        const qsizetype batchStart = m_reader.position();
        keepResults();
        m_tagHashes.clear();
        m_tagStarts.clear();
        m_tagFaults.clear();
        m_held.clear();
        bool more = true;
        bool lost = false;
        StoreFault fault = StoreFault::None;
        {
            const std::unique_ptr<ImportSession> held = m_db.beginImport();
            ImportSession &batch = *held;
            fault = batch.fault();
            if (fault == StoreFault::None) {
                refreshKeys(batch);
                QElapsedTimer timer;
                timer.start();
                // A statement that the store could not take: which lines of the batch stand is
                // found out line by line below.
                const auto failed = [&batch] { return batch.transactionLost() || batch.fault() != StoreFault::None; };
                for (int lines = 0; lines < batchLines && timer.elapsed() < batchMilliseconds; ++lines) {
                    m_lineStart = m_reader.position();
                    if (!m_reader.next(record)) {
                        more = false;
                        break;
                    }
                    storeLine(batch, record);
                    m_progress.bytesDone = m_reader.position();
                    lost = failed();
                    if (lost || m_progress.stop)
                        break;
                }
                if (!lost) {
                    flush(batch);
                    lost = failed();
                }
                // Before the commit, while the batch still holds the store: on a server nobody
                // else's change can then slip in below the numbers seen.
                keepOthersChanges(batch);
                lost = !batch.commit() || lost;
                if (batch.isLocked())
                    fault = StoreFault::Busy;
            }
        }
        if (fault != StoreFault::None) {
            // Another program holds the database: nothing of this batch is stored, so its lines
            // count nowhere, and the import ends where the stored lines end.
            dropResults();
            stopAt(batchStart, fault);
            outcome = CsvImport::Outcome::DatabaseUnavailable;
            break;
        }
        if (lost) {
            // SQLite undid the batch, or the store refused one of its statements (a full disk, for
            // one): take its lines back and store them one by one, so that each is counted as what
            // became of it, up to the first line that the store cannot take. The import stops
            // there: every later line would fail the same way, through no fault of its own.
            dropResults();
            const qsizetype batchEnd = m_reader.position();
            m_reader.seek(batchStart);
            while (m_reader.position() < batchEnd) {
                const qsizetype lineStart = m_reader.position();
                if (!m_reader.next(record))
                    break;
                keepResults();
                m_tagHashes.clear();
                m_tagStarts.clear();
                m_tagFaults.clear();
                m_held.clear();
                m_lineStart = lineStart;
                const std::unique_ptr<ImportSession> single = m_db.beginImport();
                if (single->fault() == StoreFault::None) {
                    refreshKeys(*single);
                    storeLine(*single, record);
                    flush(*single);
                    keepOthersChanges(*single);
                    if (single->fault() == StoreFault::None)
                        single->commit();
                }
                if (single->fault() != StoreFault::None) {
                    // The line is not stored: it counts nowhere.
                    dropResults();
                    stopAt(lineStart, single->fault());
                    outcome = CsvImport::Outcome::DatabaseUnavailable;
                    break;
                }
            }
        }
        if (!more)
            break;
    }
    m_db.unwatchChanges(m_watcher);
    reportFailures();
    return outcome;
}

}

int ImportProgress::percent() const
{
    const qint64 total = bytesTotal;
    const int lines = total > 0 ? int(std::min<qint64>(bytesDone * 100 / total, 100)) : 0;
    const qint64 sheets = unpackTotal;
    if (sheets <= 0)
        return lines;
    return int(std::min<qint64>(unpackDone * 50 / sheets, 50)) + lines / 2;
}

QString ImportProgress::summary() const
{
    return QStringLiteral("【导入CSV】添加成功：") + QString::number(added) + QStringLiteral("个，失败：")
        + QString::number(addFailed) + QStringLiteral("个。更新成功：") + QString::number(updated)
        + QStringLiteral("个，失败：") + QString::number(updateFailed) + QStringLiteral("个。");
}

namespace CsvImport {

Outcome run(RecordImport &db, const QByteArray &bytes, ImportProgress &progress, std::vector<ImportFailure> *failures)
{
    if (CsvFormat::isExportFile(bytes)) {
        Importer importer(db, bytes, progress, failures);
        return importer.run();
    }
    // A spreadsheet program's "CSV UTF-8", or a tool's plain UTF-8: read as the GBK bytes it stands
    // for (GB18030 holds every character), the header recognised in its own encoding.
    const QByteArray converted = CsvFormat::gbkFromUtf8(bytes);
    if (converted.isEmpty() || !CsvFormat::isExportFile(converted))
        return Outcome::NotAnExportFile;
    Importer importer(db, converted, progress, failures);
    return importer.run();
}

}
