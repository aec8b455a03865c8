/*
 * Compares the rows a list holds with a PostgreSQL table and works out which to take out and which
 * to put in. changesSince reads the records numbered after a mark together with the view's sums,
 * applies them to the held ids and versions in memory, and calls repair if the sums still
 * disagree. The statements go through run, which opens the link's connection when needed, and the
 * caller must hold that link's mutex. firstScreen uses a second link, so it can run beside mark
 * and changesSince, which share the first.
 */
#include "PgChangeFeed.h"

#include "DateText.h"
#include "PgStatements.h"

#include <QMutexLocker>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

// The columns of a changed record: id, the fields in their order, the version; a field's and the
// version's places among them.
const QByteArray recordColumns = "id," + RecordFields::columnList() + ",version";
// The id is column 0 of recordColumns, so a field's number is shifted by one. This holds as long
// as columnList keeps the order of the Field values.
constexpr int fieldColumn(RecordFields::Field field)
{
    return 1 + int(field);
}
constexpr int versionColumn = 1 + RecordFields::Count;

// The view's condition, or true for every record.
QByteArray condition(const RecordView &view, QVariantList &values)
{
    // The values the condition needs are appended to the caller's list, so the text belongs in the
    // statement that is run with that same list. The parentheses keep the condition whole when
    // more is joined to it with "and".
    const QString where = PgStatements::viewCondition(view, values);
    return where.isEmpty() ? QByteArray("true") : "(" + where.toUtf8() + ")";
}

// Writes a PostgreSQL array literal: 3 and 7 give {3,7}, and no numbers give {}. A list of
// whatever length is thus bound as one value and cast to bigint[] in the statement.
QString arrayOf(const std::vector<qint64> &numbers)
{
    QString text = QStringLiteral("{");
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(numbers[i]);
    }
    return text + QLatin1Char('}');
}

// Appends a record of a result whose columns from first on are recordColumns.
void appendRecord(RecordRows &rows, const PgResult &result, int r, int first)
{
    // The fields point into the result's own memory, so the result must stay alive until
    // appendStored returns.
    RecordRows::StoredField fields[RecordRows::FieldCount];
    for (int f = 0; f < RecordRows::FieldCount; ++f) {
        const QByteArrayView v = result.view(r, first + fieldColumn(RecordRows::recordField(f)));
        fields[f] = v.data() ? RecordRows::StoredField { v.data(), v.size() } : RecordRows::StoredField();
    }
    const QByteArrayView date = result.view(r, first + fieldColumn(RecordFields::Date));
    const RecordRows::StoredField dateText
        = date.data() ? RecordRows::StoredField { date.data(), date.size() } : RecordRows::StoredField();
    // The date goes in twice, packed into a number and as its stored text; a date without data is
    // passed as 0 and a default field.
    rows.appendStored(result.integer(r, first), date.data() ? DateText::parsePacked(date.data(), date.size()) : 0,
        fields, result.integer(r, first + versionColumn), dateText);
}

// The count and sums of a set of records, as the server makes them.
struct Sums {
    // Ids 5 and 7 at versions 1 and 3 give count 2, ids 12, versions 4. If 7 is deleted on the
    // server, its side says 1, 5, 1 and the two no longer match.
    qint64 count = 0;
    qint64 ids = 0;
    qint64 versions = 0;
    void add(qint64 id, qint32 version)
    {
        ++count;
        ids += id;
        versions += version;
    }
    bool operator==(const Sums &o) const { return count == o.count && ids == o.ids && versions == o.versions; }
};

// " order by …" of the reading as the list orders its rows: a text column by its GB18030 bytes (the
// server's gbk_key), NULL lowest, equal keys newest first; the stored orders as the store reads them.
QByteArray orderOf(const ListReading &reading)
{
    if (reading.sortField < 0)
        return PgStatements::orderClause(reading.view).toUtf8();
    const QByteArray column = RecordFields::column(RecordRows::recordField(reading.sortField));
    // PostgreSQL by default treats NULL as higher than other values, so both directions name its
    // place explicitly. The id runs downwards in both, which keeps equal keys newest first.
    return " order by gbk_key(" + column + ") " + (reading.sortDescending ? "desc nulls last" : "asc nulls first")
        + ", id desc";
}

} // namespace

// Nothing connects here; the first statement on a link opens its connection.
PgChangeFeed::PgChangeFeed(QString conninfo)
    : m_conninfo(std::move(conninfo))
{
    m_changes.connection.setAnswerLimit(30000);
    m_screens.connection.setAnswerLimit(30000);
}

PgResult PgChangeFeed::run(Link &link, const QByteArray &sql, const QVariantList &values)
{
    PgConnection &connection = link.connection;
    // A lost connection gets a second attempt, while another error is returned at once. The
    // statement may therefore be sent twice, which does no harm to the selects this class runs; a
    // writing statement would need more care.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection.isOpen()) {
            const bool connected = link.opened ? connection.reconnect() : connection.open(m_conninfo);
            if (!connected)
                return PgResult(PgError::ConnectionLost, connection.errorMessage());
            // Set after a successful open, so a first attempt that failed is followed by open
            // again and not by reconnect.
            link.opened = true;
        }
        PgResult result = connection.execute(sql, values);
        if (result.error() != PgError::ConnectionLost)
            return result;
    }
    return PgResult(PgError::ConnectionLost, connection.errorMessage());
}

// The table's oid goes with the highest change number, because a table made anew gets another oid
// and its numbers can't be compared with the old ones. An empty table gives number 0; a failed
// statement gives nullopt.
std::optional<ChangeMark> PgChangeFeed::mark()
{
    QMutexLocker locker(&m_changes.mutex);
    const PgResult result = run(
        m_changes, "select 'main_qzpt_com'::regclass::oid::bigint, coalesce(max(change_no), 0) from main_qzpt_com", {});
    if (!result.ok() || result.rowCount() != 1)
        return std::nullopt;
    return ChangeMark { result.integer(0, 1), result.integer(0, 0) };
}

RecordChanges PgChangeFeed::changesSince(const ListReading &reading, const ChangeMark &mark, const RecordRows &held)
{
    RecordChanges changes;
    changes.rows.setStoredFile(TextCodec::StoredFile::Utf8Only);
    QVariantList values;
    // The condition is built twice because the statement uses it in two places: to choose the
    // records that are summed, and to judge whether a changed record is in the view.
    const QByteArray whole = condition(reading.view, values);
    const QByteArray inView = condition(reading.view, values);
    if (!PgStatements::acceptable(values))
        return changes;
    const QString after = PgStatements::bind(values, mark.changeNo);
    // One row beyond the limit reveals that there are too many: at a limit of 2000, a 2001st row
    // leads to ReadAgain, while exactly 2000 are still applied.
    const QString limit = PgStatements::bind(values, m_limit + 1);
    // One statement, one snapshot: the view's count and sums beside the records changed after the
    // mark, so that the two say the same moment of the log.
    const QByteArray sql = "select h.tab, h.maxno, h.n, h.ids, h.versions, h.maxid, c.* from (select"
                           " 'main_qzpt_com'::regclass::oid::bigint as tab,"
                           " (select coalesce(max(change_no), 0) from main_qzpt_com) as maxno, count(*) as n,"
                           " coalesce(sum(id), 0)::bigint as ids, coalesce(sum(version), 0)::bigint as versions,"
                           " coalesce(max(id), 0) as maxid from main_qzpt_com where "
        + whole + ") h left join lateral (select " + recordColumns + ", coalesce(" + inView
        + ", false) as inview from main_qzpt_com where change_no > " + after.toUtf8() + " order by change_no limit "
        + limit.toUtf8() + ") c on true";
    // Held to the end of the method, repair included. repair must not lock it again: QMutex is not
    // recursive, and the thread would wait for itself.
    QMutexLocker locker(&m_changes.mutex);
    const PgResult result = run(m_changes, sql, values);
    if (!result.ok() || result.rowCount() < 1)
        return changes;
    changes.mark = ChangeMark { result.integer(0, 1), result.integer(0, 0) };
    // A table made anew, or numbers that went back: the log is another one, read whole.
    if (changes.mark.table != mark.table || changes.mark.changeNo < mark.changeNo || result.rowCount() > m_limit) {
        changes.outcome = RecordChanges::Outcome::ReadAgain;
        return changes;
    }
    const Sums server { result.integer(0, 2), result.integer(0, 3), result.integer(0, 4) };
    const qint64 maxId = result.integer(0, 5);
    constexpr int first = 6;
    const int inViewColumn = first + versionColumn + 1; // after recordColumns
    std::unordered_set<qint64> changed;
    for (int r = 0; r < result.rowCount(); ++r) {
        if (result.isNull(r, first))
            continue; // no record changed: the one row carries the view's sums alone
        const qint64 id = result.integer(r, first);
        changed.insert(id);
        // Each changed record is listed as removed, even one still in the view, because its old
        // row must go before the new one comes in. A record that left the view is listed here and
        // gets no new row.
        changes.removed.push_back(id);
        if (result.view(r, inViewColumn) == QByteArrayView("t"))
            appendRecord(changes.rows, result, r, first);
    }
    // The rows held once the changes are applied, by id and version, and their sums.
    std::vector<std::pair<qint64, qint32>> kept;
    kept.reserve(size_t(held.size()) + size_t(changes.rows.size()));
    Sums mine;
    qint64 mineMax = 0;
    const auto keep = [&](qint64 id, qint32 version) {
        kept.emplace_back(id, version);
        mine.add(id, version);
        mineMax = std::max(mineMax, id);
    };
    for (int row = 0; row < held.size(); ++row) {
        if (!changed.count(held.id(row)))
            keep(held.id(row), held.version(row));
    }
    for (int row = 0; row < changes.rows.size(); ++row)
        keep(changes.rows.id(row), changes.rows.version(row));
    changes.outcome = RecordChanges::Outcome::Apply;
    // Equal sums mean nothing was missed. A deletion leaves no record with a higher change number,
    // so this comparison is what shows it.
    if (mine == server)
        return changes;
    std::sort(kept.begin(), kept.end());
    // Counts the bits of the highest id on either side, so that the first ranges in repair cover
    // both. A highest id of 1000 gives 10, since 1000 >> 9 is 1 and 1000 >> 10 is 0.
    int bits = 1;
    while (bits < 63 && (std::max(maxId, mineMax) >> bits) != 0)
        ++bits;
    // True does not imply Apply: repair may have set ReadAgain itself.
    if (!repair(reading.view, kept, bits, changes))
        changes.outcome = RecordChanges::Outcome::Failed;
    return changes;
}

// Runs on the changes' link, whose lock changesSince holds.
bool PgChangeFeed::repair(
    const RecordView &view, const std::vector<std::pair<qint64, qint32>> &held, int bits, RecordChanges &changes)
{
    // Ranges of ids 2^shift wide, 64 to a range of the round before, until a range holds 256 ids at
    // most: those that still differ are listed by id and version.
    int shift = std::max(0, bits - 6);
    // Below zero marks the first round, which has no parent ranges and looks at the whole view.
    int parentShift = -1;
    std::vector<qint64> parents;
    for (;;) {
        // Each statement binds its own values, so the list starts empty in every round.
        QVariantList values;
        const QByteArray where = condition(view, values);
        QByteArray sql = "select id >> " + PgStatements::bind(values, shift).toUtf8()
            + ", count(*), coalesce(sum(id), 0)::bigint, coalesce(sum(version), 0)::bigint from main_qzpt_com where "
            + where;
        if (parentShift >= 0)
            sql += " and id >> " + PgStatements::bind(values, parentShift).toUtf8() + " = any("
                + PgStatements::bind(values, arrayOf(parents)).toUtf8() + "::bigint[])";
        // Groups by the first output column, the range number. A range without records on the
        // server yields no row at all.
        sql += " group by 1";
        const PgResult result = run(m_changes, sql, values);
        if (!result.ok())
            return false;
        std::map<qint64, Sums> server;
        for (int r = 0; r < result.rowCount(); ++r)
            server[result.integer(r, 0)] = Sums { result.integer(r, 1), result.integer(r, 2), result.integer(r, 3) };
        const std::unordered_set<qint64> within(parents.begin(), parents.end());
        std::map<qint64, Sums> mine;
        for (const auto &[id, version] : held) {
            // The held rows are cut down to the same parent ranges as the server's; otherwise
            // ranges already found equal would look missing on the server.
            if (parentShift < 0 || within.count(id >> parentShift))
                mine[id >> shift].add(id, version);
        }
        std::vector<qint64> differing;
        for (const auto &[bucket, sums] : server) {
            const auto m = mine.find(bucket);
            if (m == mine.end() || !(m->second == sums))
                differing.push_back(bucket);
        }
        // The loop above can't see ranges that exist among the held rows alone, such as one whose
        // records were all deleted.
        for (const auto &[bucket, sums] : mine) {
            if (!server.count(bucket))
                differing.push_back(bucket);
        }
        if (differing.empty())
            return true; // the log changed meanwhile: the next hint tells
        std::sort(differing.begin(), differing.end());
        // The range numbers mean something only with the shift they were made with, so the two are
        // updated together. After the loop they describe the last ranges that differ.
        parents = std::move(differing);
        parentShift = shift;
        if (shift <= 8)
            break;
        shift = std::max(0, shift - 6);
    }
    // The ids and versions of the ranges that differ.
    QVariantList values;
    const QByteArray where = condition(view, values);
    const PgResult listed = run(m_changes,
        "select id, version from main_qzpt_com where " + where + " and id >> "
            + PgStatements::bind(values, parentShift).toUtf8() + " = any("
            + PgStatements::bind(values, arrayOf(parents)).toUtf8() + "::bigint[])",
        values);
    if (!listed.ok())
        return false;
    std::map<qint64, qint32> server;
    for (int r = 0; r < listed.rowCount(); ++r)
        server[listed.integer(r, 0)] = qint32(listed.integer(r, 1));
    const std::unordered_set<qint64> within(parents.begin(), parents.end());
    std::vector<qint64> wanted;
    std::unordered_set<qint64> heldIds;
    // A held id the server no longer lists is taken out, and one with another version is fetched.
    // Ids listed by the server but not held are added in the next loop.
    for (const auto &[id, version] : held) {
        if (!within.count(id >> parentShift))
            continue;
        heldIds.insert(id);
        const auto s = server.find(id);
        if (s == server.end())
            changes.removed.push_back(id);
        else if (s->second != version)
            wanted.push_back(id);
    }
    for (const auto &[id, version] : server) {
        if (!heldIds.count(id))
            wanted.push_back(id);
    }
    if (wanted.empty())
        return true;
    // The outcome set here replaces the Apply that changesSince put in before the call.
    if (int(wanted.size()) > m_limit) {
        changes.outcome = RecordChanges::Outcome::ReadAgain;
        return true;
    }
    QVariantList fetchValues;
    // The view is tested again, so a record that left it since the listing is not brought back.
    const QByteArray fetchWhere = condition(view, fetchValues);
    const PgResult fetched = run(m_changes,
        "select " + recordColumns + " from main_qzpt_com where " + fetchWhere + " and id = any("
            + PgStatements::bind(fetchValues, arrayOf(wanted)).toUtf8() + "::bigint[])",
        fetchValues);
    if (!fetched.ok())
        return false;
    for (int r = 0; r < fetched.rowCount(); ++r) {
        // The fetched row replaces a held copy if there is one, so its id is listed for removal as
        // well.
        changes.removed.push_back(fetched.integer(r, 0));
        appendRecord(changes.rows, fetched, r, 0);
    }
    return true;
}

std::optional<FirstScreen> PgChangeFeed::firstScreen(const ListReading &reading, int rows)
{
    QVariantList values;
    const QByteArray whole = condition(reading.view, values);
    const QByteArray first = condition(reading.view, values);
    const QString arrived = PgStatements::isYes(RecordFields::Arrived, values);
    const QString followedUp = PgStatements::isYes(RecordFields::FollowedUp, values);
    const QString limit = PgStatements::bind(values, rows);
    // Values that are not acceptable end the call before the lock is taken or the server asked.
    if (!PgStatements::acceptable(values))
        return std::nullopt;
    // The view's count and flags beside its first rows, in one statement: the summary says exactly
    // what the whole reading will.
    const QByteArray sql = "select h.n, h.a, h.f, c.* from (select count(*) as n, count(*) filter (where "
        + arrived.toUtf8() + ") as a, count(*) filter (where " + followedUp.toUtf8()
        + ") as f from main_qzpt_com where " + whole + ") h left join lateral (select " + recordColumns
        + " from main_qzpt_com where " + first + orderOf(reading) + " limit " + limit.toUtf8() + ") c on true";
    // Taking this link's mutex leaves the other free, so mark can go on while the server sorts.
    QMutexLocker locker(&m_screens.mutex);
    const PgResult result = run(m_screens, sql, values);
    if (!result.ok() || result.rowCount() < 1)
        return std::nullopt;
    FirstScreen screen;
    screen.rows.setStoredFile(TextCodec::StoredFile::Utf8Only);
    screen.count = int(result.integer(0, 0));
    screen.arrived = int(result.integer(0, 1));
    screen.followedUp = int(result.integer(0, 2));
    for (int r = 0; r < result.rowCount(); ++r) {
        // An empty view still gives one row, with count 0 and a NULL id in column 3, where the
        // record's columns begin. Skipping it returns a valid screen without rows.
        if (!result.isNull(r, 3))
            appendRecord(screen.rows, result, r, 3);
    }
    return screen;
}
