#include "WriteBatch.h"

#include "Database.h"
#include "FileStatements.h"
#include "SingleQuote.h"
#include "SqliteFault.h"

#include <algorithm>
#include <utility>

#include <sqlite3.h>

using FileStatements::bindValues;
using FileStatements::fieldValues;
using FileStatements::isBusy;

WriteBatch::WriteBatch(Database &db)
    : m_db(db)
    , m_locker(&db.m_mutex)
{
    if (!db.m_db) {
        noteFault(StoreFault::Io);
        return;
    }
    const int rc = sqlite3_exec(db.m_db, "begin immediate", nullptr, nullptr, nullptr);
    m_open = rc == SQLITE_OK;
    m_locked = isBusy(rc);
    if (rc != SQLITE_OK)
        noteFault(FileStatements::fileFaultOf(rc));
}

void WriteBatch::noteFault(StoreFault fault)
{
    // A line whose values a statement refused fails on its own: that is no fault of the store.
    if (m_fault == StoreFault::None && fault != StoreFault::Rejected)
        m_fault = fault;
}

WriteBatch::~WriteBatch()
{
    if (m_open && !sqlite3_get_autocommit(m_db.m_db))
        sqlite3_exec(m_db.m_db, "rollback", nullptr, nullptr, nullptr);
}

int WriteBatch::execute(const QByteArray &sql, const QVariantList &values)
{
    if (!m_open)
        return -1;
    const int n = m_db.runLocked(sql, values);
    if (n < 0)
        noteFault(m_db.m_lastFault);
    return n;
}

std::optional<qint64> WriteBatch::integer(const QByteArray &sql, const QVariantList &values)
{
    if (!m_open)
        return std::nullopt;
    return m_db.integerLocked(sql, values);
}

RecordSet WriteBatch::query(const QByteArray &sql, const QVariantList &values)
{
    if (!m_open || SingleQuote::inAny(values))
        return RecordSet();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db.m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt
        || !bindValues(stmt, values)) {
        sqlite3_finalize(stmt);
        return RecordSet();
    }
    return RecordSet(m_db.m_db, stmt, nullptr, {}, m_db.storedFile());
}

std::vector<qint64> WriteBatch::takeChangedRows(int watcher)
{
    auto it = m_db.m_watchers.find(watcher);
    if (it == m_db.m_watchers.end())
        return {};
    Database::Watcher &looked = *it;
    std::vector<qint64> rows = std::exchange(looked.rows, {});
    if (!m_open)
        return rows;
    // Another copy of the program on the same file (a colleague's import of the same file, say)
    // writes past this connection's hook: the records it added since the last look are the rows
    // above the highest one seen then. The batch holds the write lock, so none are on their way.
    const std::optional<qint64> version = integer("pragma data_version", {});
    if (version && *version != looked.dataVersion) {
        RecordSet added = query("select rowid from main_qzpt_com where rowid > ?", { looked.maxRowid });
        for (added.step(); !added.atEnd(); added.step())
            rows.push_back(added.integer(0));
        looked.dataVersion = *version;
    }
    looked.maxRowid = integer("select coalesce(max(rowid), 0) from main_qzpt_com", {}).value_or(looked.maxRowid);
    return rows;
}

qint64 WriteBatch::lastInsertId() const
{
    return m_db.m_db ? sqlite3_last_insert_rowid(m_db.m_db) : 0;
}

bool WriteBatch::transactionLost() const
{
    return !m_open || sqlite3_get_autocommit(m_db.m_db);
}

bool WriteBatch::commit()
{
    if (transactionLost())
        return false;
    const int rc = sqlite3_exec(m_db.m_db, "commit", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    // A reader of another program kept the file past the busy timeout, or the disk took no more:
    // the batch is undone.
    m_locked = isBusy(rc);
    noteFault(FileStatements::fileFaultOf(rc));
    sqlite3_exec(m_db.m_db, "rollback", nullptr, nullptr, nullptr);
    return false;
}

namespace {

const QByteArray insertSql = RecordFields::insertStatement('?');

// An import's line writes every field but the pair into a record that holds the pair.
bool isWritten(int field)
{
    return !RecordFields::isKey(RecordFields::Field(field));
}

QByteArray place(int number)
{
    return '?' + QByteArray::number(number);
}

// The pair is checked again with the id: a stale or colliding key of the import never updates
// another record. A stored pair may be UTF-8 or the GBK bytes another tool wrote; both forms are
// bound, and a BLOB is read as its text, as the key table reads it. id is the id's place; the
// applicant's text and bytes follow it, then the telephone's.
QByteArray pairCondition(int id)
{
    return " where id=" + place(id) + " and cast(" + RecordFields::column(RecordFields::Applicant) + " as text) in ("
        + place(id + 1) + ',' + place(id + 2) + ") and cast(" + RecordFields::column(RecordFields::Telephone)
        + " as text) in (" + place(id + 3) + ',' + place(id + 4) + ')';
}

// Calls each(field, its value's place) for the written fields in their order, and gives the place
// after them. The remark takes two: its line's text, then its GBK bytes as the file holds them, for
// a remark another tool stored so.
template <typename Each> int eachWritten(Each each)
{
    int next = 1;
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (!isWritten(f))
            continue;
        each(RecordFields::Field(f), next);
        next += f == RecordFields::Remark ? 2 : 1;
    }
    return next;
}

// "update main_qzpt_com set addtime=?1,…,bs=case … end,yngs=?8 where id=?9 and …".
QByteArray updateStatement()
{
    QByteArray set;
    const int id = eachWritten([&set](RecordFields::Field field, int at) {
        const QByteArray column = RecordFields::column(field);
        set += (set.isEmpty() ? "" : ",") + column + '=';
        if (field == RecordFields::Remark)
            set += "case when replace(" + column + ",char(13,10),' ') in (" + place(at) + ',' + place(at + 1)
                + ") then " + column + " else " + place(at) + " end";
        else
            set += place(at);
    });
    return "update main_qzpt_com set " + set + pairCondition(id);
}

// Whether the record holds the line's values already, with the update's values: no row when the
// update would change nothing because the pair or the id no longer match. A remark matches as it is
// stored (a workbook keeps its line breaks) or as the CSV export flattens it; an empty text equals
// a NULL one.
QByteArray holdsStatement()
{
    QByteArray holds;
    const int id = eachWritten([&holds](RecordFields::Field field, int at) {
        const QByteArray column = RecordFields::column(field);
        const QByteArray stored
            = RecordFields::kind(field) == RecordFields::Kind::Text ? "ifnull(" + column + ",'')" : column;
        holds += holds.isEmpty() ? "" : " and ";
        if (field == RecordFields::Remark) {
            const QByteArray line = " in (" + place(at) + ',' + place(at + 1) + ')';
            holds += '(' + stored + line + " or replace(" + stored + ",char(13,10),' ')" + line + ')';
        } else {
            holds += stored + " is " + place(at) + " collate binary";
        }
    });
    return "select " + holds + " from main_qzpt_com" + pairCondition(id);
}

const QByteArray updateSql = updateStatement();
const QByteArray holdsSql = holdsStatement();
const QByteArray existsSql = "select id from main_qzpt_com" + pairCondition(1);

QVariantList lineValues(qint64 id, const ImportedLine &line)
{
    QVariantList values;
    eachWritten([&](RecordFields::Field field, int) {
        values << RecordFields::value(line.record, field);
        if (field == RecordFields::Remark)
            values << line.remarkBytes;
    });
    values << id << line.record.applicant << line.applicantBytes << line.record.telephone << line.telephoneBytes;
    return values;
}

}

qint64 WriteBatch::insert(const Record &record)
{
    return execute(insertSql, fieldValues(record)) < 0 ? -1 : lastInsertId();
}

bool WriteBatch::pairOf(qint64 id, QString &applicant, QString &telephone)
{
    RecordSet set = query("select " + RecordFields::pairColumns() + " from main_qzpt_com where id=?", { id });
    set.step();
    if (set.atEnd() || set.isNull(0) || set.isNull(1))
        return false;
    applicant = set.text(0);
    telephone = set.text(1);
    return true;
}

bool WriteBatch::holdsPair(qint64 id, const ImportedLine &line)
{
    return integer(
        existsSql, { id, line.record.applicant, line.applicantBytes, line.record.telephone, line.telephoneBytes })
        .has_value();
}

bool WriteBatch::holdsLine(qint64 id, const ImportedLine &line)
{
    return integer(holdsSql, lineValues(id, line)) == 1;
}

int WriteBatch::updateFromLine(qint64 id, const ImportedLine &line)
{
    return execute(updateSql, lineValues(id, line));
}

void WriteBatch::write(const LineWrite &write, std::vector<LineOutcome> &done)
{
    // Statement by statement: each candidate is checked and written on its own, and the line's
    // record added only when none of them still holds its pair.
    LineOutcome outcome;
    outcome.tag = write.tag;
    const ImportedLine &line = write.line;
    if (write.unwritable) {
        const bool held = std::any_of(
            write.candidates.begin(), write.candidates.end(), [&](qint64 id) { return holdsPair(id, line); });
        outcome.result = held ? LineResult::UpdateFailed : LineResult::AddFailed;
        done.push_back(outcome);
        return;
    }
    int changed = 0;
    bool failed = false;
    for (const qint64 id : write.candidates) {
        // A record that holds the line's values is not written again: importing an export back
        // with a few lines changed writes those few records, not the whole file.
        if (holdsLine(id, line)) {
            ++changed;
            continue;
        }
        const int n = updateFromLine(id, line);
        if (n < 0)
            failed = true;
        else
            changed += n;
    }
    if (failed) {
        outcome.result = LineResult::UpdateFailed;
    } else if (changed > 0) {
        outcome.result = LineResult::Updated;
    } else {
        // No candidate, or every one was deleted or changed meanwhile: the pair is new after all.
        outcome.addedId = insert(line.record);
        outcome.result = outcome.addedId < 0 ? LineResult::AddFailed : LineResult::Added;
    }
    done.push_back(outcome);
}
