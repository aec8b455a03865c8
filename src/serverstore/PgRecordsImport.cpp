// The import into a log on a server: the pairs of every record, which the import's key table starts
// from, and the batch that stores the import's lines on the batch session.
#include "PgRecords.h"

#include "PgStatements.h"
#include "SingleQuote.h"

#include <QHash>
#include <QMutexLocker>

#include <algorithm>

using PgStatements::acceptable;
using PgStatements::fieldValues;

StoreResult<> PgRecords::readPairs(const std::function<void(qint64, const QString &, const QString &)> &sink)
{
    QMutexLocker locker(&m_batch.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_batch, &fault))
        return StoreResult<>::failed(fault);
    // Every record's pair, through COPY: a million of them, one row at a time, took a second.
    bool read = true;
    const PgResult result = m_batch.connection.readCopy(
        "select id," + RecordFields::pairColumns() + " from main_qzpt_com where "
            + RecordFields::column(RecordFields::Applicant) + " is not null and "
            + RecordFields::column(RecordFields::Telephone) + " is not null",
        [&](const QByteArrayView *fields, int count) {
            read = count == 3;
            const qint64 id = read ? fields[0].toLongLong(&read) : 0;
            if (read)
                sink(id, QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]));
            return read;
        });
    // A row that does not read as a pair is an answer that cannot be read.
    if (!result.ok() || !read)
        return StoreResult<>::failed(result.ok() ? StoreFault::Io : faultOf(result));
    return Done();
}

namespace {

// An import's lines go to the server as rows of this table, one COPY for each set of lines; a few
// statements then store the whole set. The table lives until the batch's transaction ends. line
// numbers the batch's lines, candidates are the ids the import expects to hold the pair; then the
// record's fields.
QByteArray importTableStatement()
{
    QByteArray fields;
    for (int f = 0; f < RecordFields::Count; ++f)
        fields += QByteArray(", ") + RecordFields::column(RecordFields::Field(f)) + " text";
    return "create temp table import_lines (line integer, candidates bigint[], unwritable boolean" + fields
        + ") on commit drop";
}
const QByteArray importTable = importTableStatement();

// An import's line writes every field but the pair into a record that holds the pair.
bool isWritten(int field)
{
    return !RecordFields::isKey(RecordFields::Field(field));
}

// Whether record m holds line i's values already, as the file compares them: the date and the flags
// exactly, NULL and empty alike for the texts, the remark as stored (a workbook keeps its line
// breaks) or with its CR LF pairs read as the spaces an export writes for them.
QByteArray holdsValuesCondition()
{
    QByteArray holds;
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (!isWritten(f))
            continue;
        const auto field = RecordFields::Field(f);
        const QByteArray column = RecordFields::column(field);
        holds += holds.isEmpty() ? "" : " and ";
        if (field == RecordFields::Remark)
            holds += "(coalesce(m." + column + ",'') = i." + column + " or replace(coalesce(m." + column
                + ",''), E'\\r\\n', ' ') = i." + column + ')';
        else if (RecordFields::kind(field) == RecordFields::Kind::Text)
            holds += "coalesce(m." + column + ",'') = i." + column;
        else
            holds += "m." + column + " is not distinct from i." + column;
    }
    return holds;
}
const QByteArray holdsValues = holdsValuesCondition();
// The records that still hold a line's pair: a candidate deleted or changed meanwhile is none.
const QByteArray stillHoldsPair = "m.id = any(i.candidates) and m." + QByteArray(RecordFields::column(RecordFields::Applicant))
    + " = i." + RecordFields::column(RecordFields::Applicant) + " and m." + RecordFields::column(RecordFields::Telephone)
    + " = i." + RecordFields::column(RecordFields::Telephone);

// The lines of the set whose pair a candidate still holds, and whether one of them must be written.
const QByteArray findHolders = "select i.line, bool_or(not i.unwritable and not (" + holdsValues
    + ")) from import_lines i join main_qzpt_com m on " + stillHoldsPair + " where i.line >= $1 group by i.line";
// The line's values into each record that holds its pair and not its values already; the pair
// stays, and a remark equal to the stored one with its line breaks as spaces keeps the stored one.
QByteArray writtenAssignments()
{
    QByteArray set;
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (!isWritten(f))
            continue;
        const QByteArray column = RecordFields::column(RecordFields::Field(f));
        set += (set.isEmpty() ? "" : ", ") + column + " = ";
        if (f == RecordFields::Remark)
            set += "case when replace(m." + column + ", E'\\r\\n', ' ') = i." + column + " then m." + column
                + " else i." + column + " end";
        else
            set += "i." + column;
    }
    return set;
}
const QByteArray updateHolders = "update main_qzpt_com m set " + writtenAssignments()
    + " from import_lines i where i.line >= $1 and not i.unwritable and " + stillHoldsPair + " and not ("
    + holdsValues + ")";
// The lines that add records. The pairs of a set differ from each other, so the pair tells which
// line each new id belongs to.
const QByteArray insertLines = "insert into main_qzpt_com (" + RecordFields::columnList() + ") select "
    + RecordFields::columnList() + " from import_lines where line = any($1::integer[]) order by line returning id,"
    + RecordFields::pairColumns();

// A text as a statement's value reaches the server: its UTF-8 up to the first NUL character (libpq
// hands values over as C strings), and an empty text for a null string.
QByteArray serverText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}

QByteArray pairKey(const QByteArray &applicant, const QByteArray &telephone)
{
    return applicant + '\0' + telephone;
}

// An array of integers as the server reads its text: {1,2,3}.
QByteArray integerArray(const std::vector<qint64> &numbers)
{
    QByteArray text = "{";
    for (const qint64 n : numbers) {
        if (text.size() > 1)
            text += ',';
        text += QByteArray::number(n);
    }
    return text + '}';
}

} // namespace

// An import's run of writes, inside one transaction on the batch connection. The lines of an
// import are held back and stored a set at a time: their rows go to the server by COPY, then one
// statement finds the records that hold their pairs, one updates those that need it and one adds
// the other lines. So each set of lines costs a few statements, planned once, and fires the
// statement triggers (the history, the notification) once, where line by line it would cost a few
// statements for every line.
class PgBatch : public ImportSession {
public:
    explicit PgBatch(PgRecords &records)
        : m_records(records)
        , m_locker(&records.m_batch.mutex)
        , m_connection(records.m_batch.connection)
    {
        if (!records.ready(records.m_batch, &m_fault))
            return;
        PgResult begun = m_connection.execute("begin");
        // An import's batch decides alone: two imports of one file at once must not both add a
        // pair. Saves go on meanwhile; the batch learns of them by their transactions.
        if (begun.ok())
            begun = m_connection.execute("select main_qzpt_com_lock_for_import()");
        m_open = begun.ok();
        if (!m_open) {
            if (begun.error() != PgError::ConnectionLost)
                m_connection.execute("rollback");
            note(begun);
        }
    }

    ~PgBatch() override
    {
        if (m_open)
            m_connection.execute("rollback");
    }

    StoreFault fault() const override { return m_fault; }
    bool isLocked() const override { return false; }
    bool transactionLost() const override { return m_lost; }

    bool commit() override
    {
        if (!m_open)
            return false;
        const PgResult committed = m_connection.execute("commit");
        m_open = false;
        if (!committed.ok())
            note(committed);
        return committed.ok();
    }

    std::vector<qint64> takeChangedRows(int watcher) override
    {
        std::vector<qint64> ids;
        QMutexLocker watch(&m_records.m_watchMutex);
        const auto found = m_records.m_watchers.find(watcher);
        if (found == m_records.m_watchers.end())
            return ids;
        // Saves do not wait for the import, so a change may commit after a higher change number was
        // seen. What a watcher holds is therefore the server's snapshot of its last look: the
        // changes it has not seen are those of the transactions that snapshot does not see
        // (running then, or begun later). The snapshot is taken before the changes are read: a
        // change the look misses is found next time. Read inside the batch, or once it is committed
        // outside a transaction, on the batch's connection.
        const auto execute = [this](const QByteArray &sql, const QVariantList &values) {
            return m_open ? run(sql, values) : m_connection.isOpen() ? m_connection.execute(sql, values) : PgResult();
        };
        // A look taken inside the batch sees what the batch itself has written so far, though its
        // snapshot leaves the batch's own transaction out: those changes, up to the highest
        // change number the transaction had given, count as seen. Else the next batch's look
        // would hand back every record this one wrote, and the import would read each one's pair
        // again, a statement for each.
        PgRecords::WatchLook &seen = m_records.m_watchSnapshots[watcher];
        const PgResult now = execute("select pg_current_snapshot()::text,"
                                     " coalesce(pg_current_xact_id_if_assigned()::text, ''),"
                                     " coalesce((select max(change_no)::text from main_qzpt_com"
                                     " where change_xid = pg_current_xact_id_if_assigned()), '')",
            {});
        if (!now.ok() || now.rowCount() != 1)
            return ids;
        const PgResult result
            = execute("select id from main_qzpt_com where change_xid >= pg_snapshot_xmin($1::pg_snapshot)"
                      " and not pg_visible_in_snapshot(change_xid, $1::pg_snapshot) and not coalesce("
                      "change_xid = nullif($2, '')::xid8 and change_no <= nullif($3, '')::bigint, false)",
                { seen.snapshot, seen.ownTransaction, seen.ownChanges });
        if (!result.ok())
            return ids;
        for (int r = 0; r < result.rowCount(); ++r)
            ids.push_back(result.integer(r, 0));
        seen = { now.bytes(0, 0), now.bytes(0, 1), now.bytes(0, 2) };
        return ids;
    }

    bool pairOf(qint64 id, QString &applicant, QString &telephone) override
    {
        const PgResult result = run("select " + RecordFields::pairColumns() + " from main_qzpt_com where id=$1", { id });
        if (!result.ok() || result.rowCount() != 1 || result.isNull(0, 0) || result.isNull(0, 1))
            return false;
        applicant = result.text(0, 0);
        telephone = result.text(0, 1);
        return true;
    }

    void write(const LineWrite &write, std::vector<LineOutcome> &done) override
    {
        const Record &r = write.line.record;
        const QByteArray applicant = serverText(r.applicant);
        const QByteArray telephone = serverText(r.telephone);
        const QByteArray key = pairKey(applicant, telephone);
        // Ids of new records are told apart by their pairs: a second line of a pair waits for the
        // first to be stored.
        if (m_heldPairs.contains(key))
            flush(done);
        // A text with a single quote fails its statements unrun: the line fails as what it would
        // have been, without reaching the server. One that cannot be written and has no record
        // to find fails as an add.
        const bool refused = SingleQuote::in(applicant) || SingleQuote::in(telephone)
            || (!write.unwritable && (SingleQuote::inAny(r) || !acceptable(fieldValues(r))));
        if (refused || (write.unwritable && write.candidates.empty())) {
            const bool asUpdate = refused && !write.unwritable && !write.candidates.empty();
            done.push_back({ write.tag, asUpdate ? LineResult::UpdateFailed : LineResult::AddFailed, -1 });
            return;
        }
        Held held;
        held.tag = write.tag;
        held.line = m_nextLine++;
        held.unwritable = write.unwritable;
        held.hasCandidates = !write.candidates.empty();
        m_heldPairs.insert(key, int(m_held.size()));
        m_held.push_back(held);
        QVariantList line { held.line, integerArray(write.candidates),
            write.unwritable ? QByteArray("t") : QByteArray("f") };
        for (int f = 0; f < RecordFields::Count; ++f)
            line << serverText(RecordFields::value(r, RecordFields::Field(f)));
        PgConnection::appendCopyLine(m_copy, line);
    }

    void flush(std::vector<LineOutcome> &done) override
    {
        if (m_held.empty())
            return;
        std::vector<Held> held;
        held.swap(m_held);
        QByteArray copy;
        copy.swap(m_copy);
        QHash<QByteArray, int> pairs;
        pairs.swap(m_heldPairs);
        const int first = held.front().line;
        const auto at = [&](qint64 line) -> Held * {
            return line >= first && line - first < qint64(held.size()) ? &held[size_t(line - first)] : nullptr;
        };

        // Which lines' pairs are still held, and whether any record needs the line's values.
        if (m_open && !m_tableMade)
            m_tableMade = run(importTable, {}).ok();
        bool stored = m_open && m_tableMade && !m_lost;
        if (stored) {
            PgResult copied = m_connection.beginCopy("copy import_lines from stdin");
            if (copied.ok())
                copied = m_connection.endCopy(m_connection.putCopyData(copy) ? QString() : QStringLiteral("lost"));
            if (!copied.ok())
                note(copied);
            stored = copied.ok();
        }
        bool toUpdate = false;
        if (stored) {
            const PgResult found = run(findHolders, { first });
            stored = found.ok();
            for (int r = 0; stored && r < found.rowCount(); ++r) {
                if (Held *line = at(found.integer(r, 0))) {
                    line->pairHeld = true;
                    toUpdate = toUpdate || found.bytes(r, 1) == "t";
                }
            }
        }
        if (stored && toUpdate)
            stored = run(updateHolders, { first }).ok();
        if (!stored) {
            // Which line the store could not take is known only of a set of one.
            if (held.size() == 1) {
                const Held &line = held.front();
                const bool asUpdate = line.hasCandidates && !line.unwritable;
                done.push_back({ line.tag, asUpdate ? LineResult::UpdateFailed : LineResult::AddFailed, -1 });
            }
            return;
        }

        std::vector<qint64> toAdd;
        for (const Held &line : held) {
            if (!line.unwritable && !line.pairHeld)
                toAdd.push_back(line.line);
        }
        if (!toAdd.empty()) {
            const PgResult added = run(insertLines, { integerArray(toAdd) });
            for (int r = 0; added.ok() && r < added.rowCount(); ++r) {
                const int index = pairs.value(pairKey(added.bytes(r, 1), added.bytes(r, 2)), -1);
                if (index >= 0)
                    held[size_t(index)].addedId = added.integer(r, 0);
            }
            if (!added.ok() && held.size() > 1)
                return;
        }
        for (const Held &line : held) {
            LineOutcome outcome;
            outcome.tag = line.tag;
            if (line.unwritable)
                outcome.result = line.pairHeld ? LineResult::UpdateFailed : LineResult::AddFailed;
            else if (line.pairHeld)
                outcome.result = LineResult::Updated;
            else if (line.addedId >= 0)
                outcome = { line.tag, LineResult::Added, line.addedId };
            else
                outcome.result = LineResult::AddFailed;
            done.push_back(outcome);
        }
    }

private:
    // A line held back until the set is stored.
    struct Held {
        int tag = 0;
        int line = 0; // its number in the import table
        bool unwritable = false;
        bool hasCandidates = false;
        bool pairHeld = false; // a candidate still holds the line's pair
        qint64 addedId = -1;
    };

    // Runs one statement of the batch. A statement that fails ends the whole transaction on the
    // server: the batch says it was lost, and the import then stores its lines one by one, each in
    // a batch of its own, so that each fails or succeeds alone, as in the file.
    PgResult run(const QByteArray &sql, const QVariantList &values)
    {
        if (!m_open)
            return PgResult();
        // Once a statement failed the server refuses every other one of the transaction, each with
        // an error in its log: none is sent.
        if (m_lost)
            return PgResult(PgError::Other, QStringLiteral("the batch has failed"));
        // A text with a single quote fails unrun and leaves the transaction as it was.
        if (!acceptable(values))
            return PgResult(PgError::Other, QStringLiteral("a text holds a single quote"));
        const PgResult result = m_connection.execute(sql, values);
        if (!result.ok()) {
            m_lost = true;
            note(result);
        }
        return result;
    }

    // A fault of the server ends the batch: nothing of it is stored.
    void note(const PgResult &result)
    {
        m_lost = true;
        // A line whose values a statement refused fails on its own: that is no fault of the server.
        const StoreFault fault = PgRecords::faultOf(result);
        if (m_fault == StoreFault::None && fault != StoreFault::Rejected)
            m_fault = fault;
    }

    PgRecords &m_records;
    QMutexLocker<QMutex> m_locker;
    PgConnection &m_connection;
    bool m_open = false;
    bool m_lost = false;
    StoreFault m_fault = StoreFault::None;
    bool m_tableMade = false; // the import table of this transaction
    int m_nextLine = 0;
    std::vector<Held> m_held;
    QByteArray m_copy; // the held lines' rows in COPY's text format
    QHash<QByteArray, int> m_heldPairs; // the held lines by pair
};

std::unique_ptr<ImportSession> PgRecords::beginImport()
{
    return std::make_unique<PgBatch>(*this);
}
