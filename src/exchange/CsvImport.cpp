#include "CsvImport.h"

#include "CsvFormat.h"
#include "Database.h"
#include "DateText.h"
#include "KeyTable.h"
#include "TextCodec.h"

#include <QElapsedTimer>

namespace {

const QByteArray insertSql = QByteArrayLiteral(
    "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values(?,?,?,?,?,?,?,?,?)");
// The pair is checked again with the id: a stale or colliding key never updates another record. A
// stored pair may be UTF-8 or the GBK bytes another tool wrote, as text or as a BLOB (read as text,
// as the key table reads it); both forms are bound.
const QByteArray updateSql
    = QByteArrayLiteral("update main_qzpt_com set addtime=?,zt=?,yys=?,msr=?,yndg=?,bs=?,"
                        "yngs=? where id=? and cast(yps as text) in (?,?) and cast(tel as text) in (?,?)");
// Whether the record holds the line's values already, with the update's values in the same order:
// no row when the update would change nothing because the pair or the id no longer match.
const QByteArray holdsSql = QByteArrayLiteral(
    "select addtime is ? collate binary and zt is ? collate binary and yys is ? collate binary and msr is ? "
    "collate binary and yndg is ? collate binary and bs is ? collate binary and yngs is ? collate binary "
    "from main_qzpt_com where id=? and cast(yps as text) in (?,?) and cast(tel as text) in (?,?)");
const QByteArray existsSql = QByteArrayLiteral(
    "select id from main_qzpt_com where id=? and cast(yps as text) in (?,?) and cast(tel as text) in (?,?)");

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
    Importer(Database &db, const QByteArray &bytes, ImportProgress &progress)
        : m_db(db)
        , m_reader(bytes)
        , m_progress(progress)
    {
    }

    CsvImport::Outcome run();

private:
    bool loadKeys();
    void refreshKeys(WriteBatch &batch);
    Result storeLine(WriteBatch &batch, const CsvFormat::Record &record);
    bool candidateExists(WriteBatch &batch, const std::vector<qint64> &ids, const QVariantList &pair);
    void count(Result result, int sign);

    Database &m_db;
    CsvFormat::Reader m_reader;
    ImportProgress &m_progress;
    CsvFormat::FieldDecoder m_decoder;
    KeyTable m_keys;
    int m_watcher = 0;
    std::vector<qint64> m_ids;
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
    RecordSet set = m_db.query(QStringLiteral("select id, yps, tel from main_qzpt_com"));
    set.step();
    while (!set.atEnd()) {
        // A NULL never equals a text, so such a record has no pair to match.
        if (!set.isNull(1) && !set.isNull(2))
            m_keys.insert(KeyTable::hashOf(set.text(1), set.text(2)), set.integer(0));
        set.step();
    }
    // Without every stored pair a line could add a record that it should update.
    return set.isOpen() && !set.failed();
}

void Importer::refreshKeys(WriteBatch &batch)
{
    // Records that the user added or changed since the last batch.
    for (const qint64 id : batch.takeChangedRows(m_watcher)) {
        RecordSet set = batch.query(QByteArrayLiteral("select yps, tel from main_qzpt_com where id=?"), { id });
        set.step();
        if (!set.atEnd() && !set.isNull(0) && !set.isNull(1))
            m_keys.insert(KeyTable::hashOf(set.text(0), set.text(1)), id);
    }
}

bool Importer::candidateExists(WriteBatch &batch, const std::vector<qint64> &ids, const QVariantList &pair)
{
    for (const qint64 id : ids) {
        QVariantList values { id };
        values << pair;
        if (batch.integer(existsSql, values))
            return true;
    }
    return false;
}

Result Importer::storeLine(WriteBatch &batch, const CsvFormat::Record &record)
{
    const auto &fields = record.fields;
    if (!record.hasComma)
        return Result::Skipped;
    // A short line cannot say what to store: it is not taken, and the summary says so.
    if (fields.size() < size_t(CsvFormat::FieldCount))
        return Result::AddFailed;

    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const QString dateField = m_decoder.decode(fields[1]);
    const QString zt = m_decoder.decode(fields[3]);
    const QString yys = m_decoder.decode(fields[4]);
    const QString yps = m_decoder.decode(fields[5]);
    const QString tel = m_decoder.decode(fields[6]);
    const QString msr = m_decoder.decode(fields[7]);
    const QString yndg = m_decoder.decode(fields[8]) == yes ? yes : no;
    const QString bs = m_decoder.decode(fields[9]);
    const QString yngs = m_decoder.decode(fields[10]) == yes ? yes : no;
    const QDate date = DateText::parse(dateField);

    // A quote in the pair makes the lookup fail, and the line then fails as an add.
    if (hasQuote(yps) || hasQuote(tel))
        return Result::AddFailed;

    const quint64 hash = KeyTable::hashOf(yps, tel);
    m_ids.clear();
    m_keys.find(hash, m_ids);
    if (!m_ids.empty()) {
        // The file's own bytes are the GBK form of the pair.
        const QVariantList pair { yps, fields[5], tel, fields[6] };
        // A date that reads as one is stored in the list's form; anything else as it stands.
        const QString addtime = date.isValid() ? DateText::dateText(date) : dateField;
        const QVariantList values { addtime, zt, yys, msr, yndg, bs, yngs };
        if (!Database::valuesAreAcceptable(values)) {
            return candidateExists(batch, m_ids, pair) ? Result::UpdateFailed : Result::AddFailed;
        }
        int changed = 0;
        bool failed = false;
        for (const qint64 id : m_ids) {
            QVariantList bound = values;
            bound << id << pair;
            // A record that holds the line's values is not written again: importing an export back
            // with a few lines changed writes those few records, not the whole file.
            if (batch.integer(holdsSql, bound) == 1) {
                ++changed;
                continue;
            }
            const int n = batch.execute(updateSql, bound);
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
    const int n = batch.execute(insertSql, { DateText::dateText(date), zt, yys, yps, tel, msr, yndg, bs, yngs });
    if (n < 0)
        return Result::AddFailed;
    m_keys.insert(hash, batch.lastInsertId());
    return Result::Added;
}

CsvImport::Outcome Importer::run()
{
    m_progress.bytesTotal = m_reader.size();
    m_watcher = m_db.watchChanges();
    CsvImport::Outcome outcome = loadKeys() ? CsvImport::Outcome::Finished : CsvImport::Outcome::DatabaseUnavailable;

    CsvFormat::Record record;
    std::vector<Result> results;
    while (outcome == CsvImport::Outcome::Finished) {
        if (m_progress.stop) {
            outcome = CsvImport::Outcome::Stopped;
            break;
        }
        const qsizetype batchStart = m_reader.position();
        results.clear();
        bool more = true;
        bool lost = false;
        bool locked = false;
        {
            WriteBatch batch(m_db);
            locked = batch.isLocked();
            if (!locked) {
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
                    if (batch.transactionLost()) {
                        lost = true;
                        break;
                    }
                    if (m_progress.stop)
                        break;
                }
                lost = !batch.commit() || lost;
                locked = batch.isLocked();
                batch.takeChangedRows(m_watcher); // this batch's own rows
            }
        }
        if (locked) {
            // Another program holds the database: nothing of this batch is stored, so its lines
            // count nowhere, and the import ends where the stored lines end.
            for (const Result result : results)
                count(result, -1);
            m_reader.seek(batchStart);
            m_progress.bytesDone = batchStart;
            outcome = CsvImport::Outcome::DatabaseUnavailable;
            break;
        }
        if (lost) {
            // SQLite undid the batch (a full disk, for one): take its lines back and store them one
            // by one, so that each is counted as what became of it.
            for (const Result result : results)
                count(result, -1);
            const qsizetype batchEnd = m_reader.position();
            m_reader.seek(batchStart);
            while (m_reader.position() < batchEnd) {
                const qsizetype lineStart = m_reader.position();
                if (!m_reader.next(record))
                    break;
                WriteBatch single(m_db);
                Result result = Result::Skipped;
                if (!single.isLocked()) {
                    refreshKeys(single);
                    result = storeLine(single, record);
                    if (!single.commit()) {
                        if (result == Result::Added)
                            result = Result::AddFailed;
                        else if (result == Result::Updated)
                            result = Result::UpdateFailed;
                    }
                    single.takeChangedRows(m_watcher);
                }
                if (single.isLocked()) {
                    m_reader.seek(lineStart);
                    m_progress.bytesDone = lineStart;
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

Outcome run(Database &db, const QByteArray &bytes, ImportProgress &progress)
{
    if (!CsvFormat::isExportFile(bytes))
        return Outcome::NotAnExportFile;
    Importer importer(db, bytes, progress);
    return importer.run();
}

}
