// The readings of the single-user file: the views and the counts.
#include "Database.h"

#include "DateText.h"
#include "StoredDateRange.h"
#include "TextCodec.h"

#include <QHash>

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
    if (!set.isOpen()) {
        reading.fault = set.fault();
        return reading;
    }
    // The columns are selected in the order of RecordFields::Field, after the id.
    StoredRow stored;
    for (set.step(); !set.atEnd(); set.step()) {
        stored.id = set.integer(0);
        set.rawBytes(1, int(stored.fields.size()), stored.fields.data());
        row(stored);
    }
    reading.cancelled = set.wasInterrupted();
    reading.ok = !set.failed();
    if (set.failed())
        reading.fault = set.fault();
    return reading;
}

StoreResult<std::array<int, 12>> Database::countMonthly(int year, MonthlyMeasure measure)
{
    // What fails here is the file (another program's lock, a damaged page): its fault words it.
    QVariantList values;
    QString where = viewCondition(measuredView(measure), values);
    if (!where.isEmpty())
        where.prepend(QStringLiteral(" and "));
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
        return StoreResult<std::array<int, 12>>::failed(set.fault());
    std::array<int, 12> counts {};
    for (set.step(); !set.atEnd(); set.step()) {
        const QDate date = DateText::parse(set.text(0));
        if (date.isValid() && date.year() == year)
            counts[date.month() - 1] += set.integer(1);
    }
    if (set.failed())
        return StoreResult<std::array<int, 12>>::failed(set.fault());
    return counts;
}

StoreResult<FlagCount> Database::countRange(const QDate &first, const QDate &last, RecordFields::Field flag)
{
    QVariantList values;
    const QString yes = isYes(flag, values);
    const QString within = StoredDateRange::condition(first, last, values);
    RecordSet set = query(QStringLiteral("select coalesce(sum(case when ") + yes
            + QStringLiteral(" then 1 else 0 end),0), count(*) from main_qzpt_com where ") + within,
        values);
    set.step();
    if (set.atEnd())
        return StoreResult<FlagCount>::failed(set.failed() ? set.fault() : StoreFault::Io);
    FlagCount count;
    count.yes = set.integer(0);
    count.no = set.integer(1) - count.yes;
    return count;
}

StoreResult<QList<GroupCount>> Database::countGroups(const GroupCountQuery &request)
{
    QVariantList values;
    const QString arrived = isYes(RecordFields::Arrived, values);
    const QString followedUp = isYes(RecordFields::FollowedUp, values);
    const QString name
        = request.byName ? QString::fromLatin1(RecordFields::column(request.nameField)) : QStringLiteral("null");
    // storeddate() reads the stored date as the list does, whatever its form; the range's condition
    // has read it already for the records that reach the grouping.
    QString period = QStringLiteral("0");
    if (request.split == CountSplit::Month)
        period = QStringLiteral("storeddate(addtime)/100");
    else if (request.split == CountSplit::Day)
        period = QStringLiteral("storeddate(addtime)");
    const QString within = StoredDateRange::condition(request.first, request.last, values);
    RecordSet set = query(QStringLiteral("select %1, %2, count(*), coalesce(sum(case when %3 then 1 else 0 end),0), "
                                         "coalesce(sum(case when %4 then 1 else 0 end),0) from main_qzpt_com "
                                         "where %5 group by 1, 2")
                              .arg(name, period, arrived, followedUp, within),
        values);
    if (!set.isOpen())
        return StoreResult<QList<GroupCount>>::failed(set.fault());
    // A name stored as GBK bytes by another program is the same name as its UTF-8 form, and an empty
    // name the same as none: SQLite groups their stored forms apart, so they are joined here.
    QList<GroupCount> groups;
    QHash<QPair<QString, int>, qsizetype> places;
    for (set.step(); !set.atEnd(); set.step()) {
        GroupCount count;
        count.name = set.text(0);
        count.period = int(set.integer(1));
        count.records = int(set.integer(2));
        count.arrived = int(set.integer(3));
        count.followedUp = int(set.integer(4));
        const auto key = qMakePair(count.name, count.period);
        const auto place = places.constFind(key);
        if (place == places.cend()) {
            places.insert(key, groups.size());
            groups << count;
            continue;
        }
        GroupCount &joined = groups[*place];
        joined.records += count.records;
        joined.arrived += count.arrived;
        joined.followedUp += count.followedUp;
    }
    if (set.failed())
        return StoreResult<QList<GroupCount>>::failed(set.fault());
    return groups;
}
