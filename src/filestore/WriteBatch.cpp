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
// The pair is checked again with the id: a stale or colliding key of the import never updates
// another record. A stored pair may be UTF-8 or the GBK bytes another tool wrote; both forms are
// bound, and a BLOB is read as its text, as the key table reads it. The remark is bound as the line's text (?6) and as
// its GBK bytes as the file holds them
// (?7), for a remark another tool stored so.
const QByteArray updateSql
    = QByteArrayLiteral("update main_qzpt_com set addtime=?1,zt=?2,yys=?3,msr=?4,yndg=?5,"
                        "bs=case when replace(bs,char(13,10),' ') in (?6,?7) then bs else ?6 end,yngs=?8 "
                        "where id=?9 and cast(yps as text) in (?10,?11) and cast(tel as text) in (?12,?13)");
// Whether the record holds the line's values already, with the update's values: no row when the
// update would change nothing because the pair or the id no longer match. A remark matches as it is
// stored (a workbook keeps its line breaks) or as the CSV export flattens it.
const QByteArray holdsSql = QByteArrayLiteral(
    "select addtime is ?1 collate binary and ifnull(zt,'') is ?2 collate binary and ifnull(yys,'') is ?3 collate "
    "binary and ifnull(msr,'') is ?4 collate binary and yndg is ?5 collate binary and "
    "(ifnull(bs,'') in (?6,?7) or replace(ifnull(bs,''),char(13,10),' ') in (?6,?7)) and yngs is ?8 collate binary "
    "from main_qzpt_com "
    "where id=?9 and cast(yps as text) in (?10,?11) and cast(tel as text) in (?12,?13)");
const QByteArray existsSql
    = QByteArrayLiteral("select id from main_qzpt_com where id=? and cast(yps as text) in (?,?) and "
                        "cast(tel as text) in (?,?)");

QVariantList lineValues(qint64 id, const ImportedLine &line)
{
    const Record &r = line.record;
    return { r.date, r.entity, r.inviter, r.interviewer, r.arrived, r.remark, line.remarkBytes, r.followedUp, id,
        r.applicant, line.applicantBytes, r.telephone, line.telephoneBytes };
}

}

qint64 WriteBatch::insert(const Record &record)
{
    return execute(insertSql, fieldValues(record)) < 0 ? -1 : lastInsertId();
}

bool WriteBatch::pairOf(qint64 id, QString &applicant, QString &telephone)
{
    RecordSet set = query(QByteArrayLiteral("select yps, tel from main_qzpt_com where id=?"), { id });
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
