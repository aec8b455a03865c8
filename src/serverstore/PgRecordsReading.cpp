// The readings of a log on a server on the reading session: the views and the counts.
#include "PgRecords.h"

#include "PgStatements.h"

#include <QMutexLocker>

#include <mutex>

using PgStatements::acceptable;
using PgStatements::isYes;
using PgStatements::orderClause;
using PgStatements::selectColumns;
using PgStatements::storedRow;
using PgStatements::viewCondition;
using PgStatements::withinDays;

namespace {

// Rows a reading asks the server for at a time: the loader's first chunk of 8192 comes in the
// first, and a million records in about a hundred and twenty.
constexpr int chunkRows = 8192;

// Row r of a reading's chunk whose columns are the id and the record's fields in their order.
void storedRow(const PgResult &chunk, int r, StoredRow &stored)
{
    stored.id = chunk.integer(r, 0);
    for (int f = 0; f < RecordFields::Count; ++f)
        stored.fields[size_t(f)] = chunk.view(r, f + 1);
}

} // namespace

ViewReading PgRecords::readView(const RecordView &view, const std::function<bool()> &cancelled,
    const std::function<void(const StoredRow &row)> &row, ReadingHook *hook)
{
    // A reader that converts the rows itself orders a view by the stored date by the dates' bytes:
    // its rows come newest first, at once, where the server's sort would keep the first back until
    // every row is sorted. A server stores text as UTF-8 alone.
    RecordView ordered = view;
    if (hook) {
        const bool newestFirst = view.order == StoredOrder::Date;
        if (newestFirst)
            ordered.order = StoredOrder::Newest;
        hook->begin({ TextCodec::StoredFile::Utf8Only, newestFirst });
    }
    ViewReading reading;
    QVariantList values;
    const QString where = viewCondition(view, values);
    if (!acceptable(values))
        return reading;
    QMutexLocker locker(&m_reader.mutex);
    const QByteArray sql
        = selectColumns + (where.isEmpty() ? QByteArray() : " where " + where.toUtf8()) + orderClause(ordered).toUtf8();
    const bool flagView = view.kind == ViewKind::Arrived || view.kind == ViewKind::NotArrived
        || view.kind == ViewKind::FollowedUp || view.kind == ViewKind::NotFollowedUp;
    const bool search = view.kind == ViewKind::FieldSearch;
    // The same statement for COPY, which takes no values: they are read from the session's settings.
    QByteArray copySql = sql;
    if (flagView || search) {
        const PgStatements::SettingValues asSettings;
        QVariantList settings;
        const QString copyWhere = viewCondition(view, settings);
        copySql = selectColumns + " where " + copyWhere.toUtf8() + orderClause(ordered).toUtf8();
    }
    StoredRow stored;
    bool handedOver = false;
    const PgResult result = read(
        m_reader,
        [&](PgConnection &connection) {
            // A reading that takes no values (the whole list, a sort of it) comes through COPY, the
            // cheapest way, and so do a view of a flag and a field search: COPY takes no values, so
            // their one value (是, the search text) is bound to a setting of the session first and read
            // back by name, once, in a subquery (read for every row it cost a tenth of the reading).
            // COPY's query may run on the server's parallel workers, as psql's does, where a cursor
            // may not. The date range keeps the cursor, which takes its values apart from the SQL and
            // plans for them.
            if (values.isEmpty() || flagView || search) {
                if (!values.isEmpty()) {
                    const PgResult set
                        = connection.execute(PgStatements::settingsStatement(int(values.size())), values);
                    if (!set.ok())
                        return set;
                }
                bool wellFormed = true;
                PgResult copied = connection.readCopy(
                    copySql,
                    [&](const QByteArrayView *fields, int count) {
                        if (cancelled && cancelled())
                            return false;
                        wellFormed = storedRow(fields, count, true, stored);
                        if (!wellFormed)
                            return false;
                        handedOver = true;
                        row(stored);
                        return true;
                    },
                    cancelled);
                if (!wellFormed)
                    return PgResult(PgError::Other, QStringLiteral("a row of the reading could not be read"));
                return copied;
            }
            return connection.readChunks(
                sql, values, chunkRows,
                [&](const PgResult &chunk, int r) {
                    if (cancelled && cancelled())
                        return false;
                    storedRow(chunk, r, stored);
                    stored.version = chunk.integer(r, 1 + RecordFields::Count);
                    handedOver = true;
                    row(stored);
                    return true;
                },
                cancelled);
        },
        &reading.fault, [&handedOver] { return handedOver; });
    // Cancelled by the caller's newer reload, or by the server (its time limit, an administrator),
    // which the user is told of.
    reading.cancelled = result.error() == PgError::Cancelled && cancelled && cancelled();
    if (reading.cancelled)
        reading.fault = StoreFault::None;
    reading.ok = result.ok();
    return reading;
}

PgRecords::Session &PgRecords::countingSession()
{
    // A count takes the reading's session, unless a reading holds it (a whole view over a slow link
    // takes seconds): then the writing's, which a save holds for a moment only.
    if (m_reader.mutex.tryLock())
        return m_reader;
    m_writer.mutex.lock();
    return m_writer;
}

StoreResult<std::array<int, 12>> PgRecords::countMonthly(int year, MonthlyMeasure measure)
{
    QVariantList values;
    QString where = withinDays(QDate(year, 1, 1), QDate(year, 12, 31), values);
    const QString measured = viewCondition(measuredView(measure), values);
    if (!measured.isEmpty())
        where += QStringLiteral(" and ") + measured;
    // A year the date boxes cannot show (a year with a fraction comes as 0) holds no record.
    if (year < 100 || year > 9999)
        return std::array<int, 12> {};
    Session &session = countingSession();
    std::unique_lock<QMutex> locker(session.mutex, std::adopt_lock);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        session,
        [&](PgConnection &connection) {
            return connection.execute(
                "select stored_day / 100 % 100, count(*) from main_qzpt_com where " + where.toUtf8() + " group by 1",
                values);
        },
        &fault);
    if (!result.ok())
        return StoreResult<std::array<int, 12>>::failed(fault);
    std::array<int, 12> counts {};
    for (int r = 0; r < result.rowCount(); ++r) {
        const qint64 month = result.integer(r, 0);
        if (month >= 1 && month <= 12)
            counts[size_t(month - 1)] = int(result.integer(r, 1));
    }
    return counts;
}

StoreResult<FlagCount> PgRecords::countRange(const QDate &first, const QDate &last, RecordFields::Field flag)
{
    QVariantList values;
    const QString yes = isYes(flag, values);
    const QString within = withinDays(first, last, values);
    Session &session = countingSession();
    std::unique_lock<QMutex> locker(session.mutex, std::adopt_lock);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        session,
        [&](PgConnection &connection) {
            return connection.execute("select count(*) filter (where " + yes.toUtf8()
                    + "), count(*) from main_qzpt_com where " + within.toUtf8(),
                values);
        },
        &fault);
    if (!result.ok() || result.rowCount() != 1)
        return StoreResult<FlagCount>::failed(result.ok() ? StoreFault::Io : fault);
    FlagCount count;
    count.yes = int(result.integer(0, 0));
    count.no = int(result.integer(0, 1)) - count.yes;
    return count;
}

StoreResult<QList<GroupCount>> PgRecords::countGroups(const GroupCountQuery &request)
{
    QVariantList values;
    const QString arrived = isYes(RecordFields::Arrived, values);
    const QString followedUp = isYes(RecordFields::FollowedUp, values);
    // An empty name and none are one group, as in the file.
    const QString name = request.byName
        ? QStringLiteral("coalesce(%1, '')").arg(QLatin1String(RecordFields::column(request.nameField)))
        : QStringLiteral("''");
    QString period = QStringLiteral("0");
    if (request.split == CountSplit::Month)
        period = QStringLiteral("stored_day / 100");
    else if (request.split == CountSplit::Day)
        period = QStringLiteral("stored_day");
    const QString within = withinDays(request.first, request.last, values);
    const QByteArray statement = QStringLiteral("select %1, %2, count(*), count(*) filter (where %3), "
                                                "count(*) filter (where %4) from main_qzpt_com where %5 group by 1, 2")
                                     .arg(name, period, arrived, followedUp, within)
                                     .toUtf8();
    Session &session = countingSession();
    std::unique_lock<QMutex> locker(session.mutex, std::adopt_lock);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        session, [&](PgConnection &connection) { return connection.execute(statement, values); }, &fault);
    if (!result.ok())
        return StoreResult<QList<GroupCount>>::failed(fault);
    QList<GroupCount> groups;
    groups.reserve(result.rowCount());
    for (int r = 0; r < result.rowCount(); ++r) {
        GroupCount count;
        count.name = result.text(r, 0);
        count.period = int(result.integer(r, 1));
        count.records = int(result.integer(r, 2));
        count.arrived = int(result.integer(r, 3));
        count.followedUp = int(result.integer(r, 4));
        groups << count;
    }
    return groups;
}
