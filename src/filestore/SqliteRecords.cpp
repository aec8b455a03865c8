// The record operations of the single-user file: the statements over table main_qzpt_com.
#include "Database.h"

#include "DateText.h"
#include "StoredDateRange.h"
#include "TextCodec.h"

#include <algorithm>

RecordStore::~RecordStore() = default;

namespace {

QVariantList fieldValues(const Record &record)
{
    return { record.date, record.entity, record.inviter, record.applicant, record.telephone, record.interviewer,
        record.arrived, record.remark, record.followedUp };
}

StoreResult<RecordIds> idsOf(RecordSet &set)
{
    if (!set.isOpen())
        return StoreResult<RecordIds>::failed(StoreFault::None);
    RecordIds ids;
    set.step();
    while (!set.atEnd()) {
        ids.push_back(set.integer(0));
        set.step();
    }
    if (set.failed())
        return StoreResult<RecordIds>::failed(set.fault());
    return ids;
}

// The outcome of a statement that execute ran.
StoreResult<> doneOf(bool ok, StoreFault fault)
{
    if (!ok)
        return StoreResult<>::failed(fault);
    return Done();
}
}

StoreResult<> Database::insert(const Record &record)
{
    StoreFault fault = StoreFault::None;
    const bool ok = execute(QString::fromLatin1(RecordFields::insertStatement('?')), fieldValues(record), &fault);
    return doneOf(ok, fault);
}

StoreResult<> Database::update(const Record &record)
{
    QVariantList values = fieldValues(record);
    values << record.id;
    StoreFault fault = StoreFault::None;
    const bool ok
        = execute(QString::fromLatin1("update main_qzpt_com set " + RecordFields::assignments('?') + " where id=?"),
            values, &fault);
    return doneOf(ok, fault);
}

StoreResult<> Database::remove(qint64 id)
{
    StoreFault fault = StoreFault::None;
    const bool ok = execute(QStringLiteral("delete from main_qzpt_com where id=?"), { id }, &fault);
    return doneOf(ok, fault);
}

StoreResult<RecordIds> Database::findPair(const QString &applicant, const QString &telephone)
{
    // A text with a single quote finds no record: the write that follows then fails on it.
    RecordSet set = query(
        QStringLiteral("select id from main_qzpt_com where cast(yps as text) in (?,?) and cast(tel as text) in (?,?)"),
        { applicant, TextCodec::toGbk(applicant), telephone, TextCodec::toGbk(telephone) });
    if (!set.isOpen() && !valuesAreAcceptable({ applicant, telephone }))
        return RecordIds();
    return idsOf(set);
}

namespace {

// A column's value as the text it is shown as: a BLOB compares with no text and LIKE never matches
// one, while the list shows its bytes as text.
QString storedText(const char *column)
{
    return QStringLiteral("cast(%1 as text)").arg(QLatin1String(column));
}

// The flag holds 是, as this program stores it or as the GBK bytes (text or BLOB) another tool
// stored: the list shows them all as 是.
QString isYes(RecordFields::Field flag, QVariantList &values)
{
    values << Record::yes() << TextCodec::toGbk(Record::yes());
    return storedText(RecordFields::column(flag)) + QStringLiteral(" in (?,?)");
}

// The flag holds anything but 是. NULL compares as neither yes nor no, so it is named on its own.
QString isNotYes(RecordFields::Field flag, QVariantList &values)
{
    return QStringLiteral("(%1 is null or not %2)").arg(QLatin1String(RecordFields::column(flag)), isYes(flag, values));
}

// The condition of a view, with its values appended in order; empty for every record.
QString viewCondition(const RecordView &view, QVariantList &values)
{
    switch (view.kind) {
    case ViewKind::All:
        return QString();
    case ViewKind::Arrived:
        return isYes(RecordFields::Arrived, values);
    case ViewKind::NotArrived:
        return isNotYes(RecordFields::Arrived, values);
    case ViewKind::FollowedUp:
        return isYes(RecordFields::FollowedUp, values);
    case ViewKind::NotFollowedUp:
        return isNotYes(RecordFields::FollowedUp, values);
    case ViewKind::DateRange:
        // As the dates read whatever their stored form: a stored date that carries a time of day
        // on the last day is still inside, the day after is not.
        return StoredDateRange::condition(view.first, view.last, values);
    case ViewKind::FieldSearch: {
        // The search text is bound inside '%' … '%', so % and _ in it still act as wildcards. A
        // value stored as GBK bytes is searched for the GBK bytes of the text, at its characters'
        // boundaries.
        const char *column = RecordFields::column(view.searchField);
        values << QString(QLatin1Char('%') + view.searchText + QLatin1Char('%'));
        const QByteArray gbk = TextCodec::toGbk(view.searchText);
        if (gbk == view.searchText.toUtf8())
            return storedText(column) + QStringLiteral(" like ?");
        values << QVariant(gbk);
        return QStringLiteral("(%1 like ? or gbkcontains(%2, ?))").arg(storedText(column), QLatin1String(column));
    }
    }
    return QString();
}

// " order by …" for the view's order. Dates, months and weekdays sort by their stored form; equal
// keys keep the newest record first, so the order never depends on the table's layout.
QString orderClause(const RecordView &view)
{
    QString key;
    switch (view.order) {
    case StoredOrder::Newest:
        return QStringLiteral(" order by id desc");
    case StoredOrder::Month:
        key = QStringLiteral("strftime('%m',addtime)");
        break;
    case StoredOrder::Date:
        key = QStringLiteral("addtime");
        break;
    case StoredOrder::Weekday:
        key = QStringLiteral("strftime('%w',addtime)");
        break;
    }
    return QStringLiteral(" order by ") + key
        + (view.direction == SortDirection::Descending ? QStringLiteral(" desc") : QStringLiteral(" asc"))
        + QStringLiteral(", id desc");
}

}

ViewReading Database::readView(const RecordView &view, const std::function<bool()> &cancelled,
    const std::function<void(const StoredRow &row)> &row, ReadingHook *hook)
{
    if (!hook)
        return readViewOnce(view, cancelled, row);
    // A reading of every record tells whether any value in the file is not UTF-8. In the rare case
    // that this changes how the rows just read are to be read (a file of UTF-8 alone holding a value
    // that plausibility took for GBK), they are read once more.
    for (int reading = 0;; ++reading) {
        const TextCodec::StoredFile file = storedFile();
        hook->begin({ file, false });
        const ViewReading read = readViewOnce(view, cancelled, row);
        if (!view.isWholeTable() || !read.ok || read.cancelled || !noteWholeTable(file, hook->met()) || reading > 0)
            return read;
    }
}

ViewReading Database::readViewOnce(const RecordView &view, const std::function<bool()> &cancelled,
    const std::function<void(const StoredRow &row)> &row)
{
    QVariantList values;
    const QString where = viewCondition(view, values);
    RecordSet set = query(QString::fromLatin1("select id," + RecordFields::columnList() + " from main_qzpt_com")
            + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) + orderClause(view),
        values, cancelled);
    ViewReading reading;
    if (!set.isOpen())
        return reading;
    // The columns are selected in the order of RecordFields::Field, after the id.
    static constexpr int columns[RecordFields::Count] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    StoredRow stored;
    for (set.step(); !set.atEnd(); set.step()) {
        stored.id = set.integer(0);
        set.rawBytes(columns, RecordFields::Count, stored.fields.data());
        row(stored);
    }
    reading.cancelled = set.wasInterrupted();
    reading.ok = !set.failed();
    return reading;
}

StoreResult<std::array<int, 12>> Database::countMonthly(int year, MonthlyMeasure measure)
{
    // What fails here is the file, which the charts word themselves.
    const auto uncounted = StoreResult<std::array<int, 12>>::failed(StoreFault::None);
    QVariantList values;
    QString where;
    switch (measure) {
    case MonthlyMeasure::All:
        break;
    case MonthlyMeasure::Arrived:
        where = QStringLiteral(" and ") + isYes(RecordFields::Arrived, values);
        break;
    case MonthlyMeasure::NotArrived:
        where = QStringLiteral(" and ") + isNotYes(RecordFields::Arrived, values);
        break;
    case MonthlyMeasure::FollowedUp:
        where = QStringLiteral(" and ") + isYes(RecordFields::FollowedUp, values);
        break;
    case MonthlyMeasure::NotFollowedUp:
        where = QStringLiteral(" and ") + isNotYes(RecordFields::FollowedUp, values);
        break;
    }
    // Dates are stored in more than one form (2015-03-07, 2015/3/7, 2015年3月7日), so the year and
    // month are read in the program, as everywhere else, not by SQLite. There are few distinct dates
    // against many records: SQLite counts per stored date, and each date is read once.
    // Every form that reads as a date starts with its four-digit year, or with blanks, which sort
    // before any digit; so records that start otherwise are of other years and are left out before
    // they are grouped. The unary + compares the text as text, not as a number.
    values << QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) << QStringLiteral("0");
    RecordSet set = query(QStringLiteral("select addtime, count(*) from main_qzpt_com where id>0") + where
            + QStringLiteral(" and (substr(addtime,1,4)=? or +addtime<?) group by addtime"),
        values);
    if (!set.isOpen())
        return uncounted;
    std::array<int, 12> counts {};
    for (set.step(); !set.atEnd(); set.step()) {
        const QDate date = DateText::parse(set.text(0));
        if (date.isValid() && date.year() == year)
            counts[date.month() - 1] += set.integer(1);
    }
    if (set.failed())
        return uncounted;
    return counts;
}

StoreResult<FlagCount> Database::countRange(const QDate &first, const QDate &last, RecordFields::Field flag)
{
    const auto uncounted = StoreResult<FlagCount>::failed(StoreFault::None);
    QVariantList values;
    const QString yes = isYes(flag, values);
    const QString within = StoredDateRange::condition(first, last, values);
    RecordSet set = query(QStringLiteral("select coalesce(sum(case when ") + yes
            + QStringLiteral(" then 1 else 0 end),0), count(*) from main_qzpt_com where ") + within,
        values);
    if (!set.isOpen())
        return uncounted;
    set.step();
    if (set.atEnd())
        return uncounted;
    FlagCount count;
    count.yes = set.integer(0);
    count.no = set.integer(1) - count.yes;
    return count;
}

StoreResult<RecordIds> Database::findId(qint64 id)
{
    RecordSet set = query(QStringLiteral("select id from main_qzpt_com where id=?"), { id });
    return idsOf(set);
}

bool RecordStore::acceptsTexts(const Record &record)
{
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (RecordFields::value(record, RecordFields::Field(f)).contains(QLatin1Char('\'')))
            return false;
    }
    return true;
}

StoreResult<> Database::readPairs(const std::function<void(qint64, const QString &, const QString &)> &sink)
{
    // What fails here is the file, which the import words itself.
    RecordSet set = query(QStringLiteral("select id, yps, tel from main_qzpt_com"));
    set.step();
    while (!set.atEnd()) {
        // A NULL never equals a text, so such a record has no pair to match.
        if (!set.isNull(1) && !set.isNull(2))
            sink(set.integer(0), set.text(1), set.text(2));
        set.step();
    }
    return doneOf(set.isOpen() && !set.failed(), StoreFault::None);
}

std::unique_ptr<ImportSession> Database::beginImport()
{
    return std::make_unique<WriteBatch>(*this);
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
// update would change nothing because the pair or the id no longer match.
const QByteArray holdsSql = QByteArrayLiteral(
    "select addtime is ?1 collate binary and ifnull(zt,'') is ?2 collate binary and ifnull(yys,'') is ?3 collate "
    "binary and ifnull(msr,'') is ?4 collate binary and yndg is ?5 collate binary and "
    "replace(ifnull(bs,''),char(13,10),' ') in (?6,?7) and yngs is ?8 collate binary from main_qzpt_com "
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
