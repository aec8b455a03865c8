// The record operations of a log on a PostgreSQL server: the statements over table main_qzpt_com
// there. They give what the single-user file's statements give (SqliteRecords.cpp): the same
// records in the same order for every view, the same counts, the same outcome for every write.
#include "PgRecords.h"

#include "Database.h"
#include "HandOver.h"
#include "LookupListFile.h"
#include "PgAccess.h"
#include "PgSchema.h"
#include "SingleUserFile.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Appends a value and returns its placeholder.
QString bind(QVariantList &values, const QVariant &value)
{
    values << value;
    return QStringLiteral("$%1").arg(values.size());
}

// The file's LIKE ignores the case of ASCII letters, and of no other; the server's would not.
QString asciiLower(const QString &expression)
{
    return QStringLiteral("translate(%1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')").arg(expression);
}

bool hasAsciiLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

QString isYes(RecordFields::Field flag, QVariantList &values)
{
    return QStringLiteral("%1 = %2").arg(QLatin1String(RecordFields::column(flag)), bind(values, Record::yes()));
}

// Anything but 是, NULL included.
QString isNotYes(RecordFields::Field flag, QVariantList &values)
{
    return QStringLiteral("%1 is distinct from %2")
        .arg(QLatin1String(RecordFields::column(flag)), bind(values, Record::yes()));
}

qint64 packed(const QDate &date)
{
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

// The stored date within the days, as the program reads dates (the server keeps the day it reads in
// stored_day, by stored_date).
QString withinDays(const QDate &first, const QDate &last, QVariantList &values)
{
    return QStringLiteral("stored_day between %1 and %2").arg(bind(values, packed(first)), bind(values, packed(last)));
}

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
        return withinDays(view.first, view.last, values);
    case ViewKind::FieldSearch: {
        // % and _ act as wildcards, and nothing escapes them, as in the file. A text without an ASCII
        // letter matches the same whatever the case of the stored letters, as folding maps letters
        // to letters alone: it is compared with the stored text as it is, which spares folding
        // every value of the column (most searches are digits of a telephone number or Chinese).
        // The pattern is made once, in a subquery of its own (like_escape with no escape character is
        // what "escape ''" does), rather than again for every row the server compares.
        const QString column = QLatin1String(RecordFields::column(view.searchField));
        const QString pattern = QStringLiteral("'%' || %1 || '%'").arg(bind(values, view.searchText));
        if (!hasAsciiLetter(view.searchText))
            return QStringLiteral("%1 like (select like_escape(%2, ''))").arg(column, pattern);
        return QStringLiteral("%1 like (select like_escape(%2, ''))").arg(asciiLower(column), asciiLower(pattern));
    }
    }
    return QString();
}

// The file orders months and weekdays by SQLite's reading of a date: the stored form alone
// (2015-03-07, with or without a valid time of day, trailing blanks allowed), any day from 01 to 31
// taken, the month as written, the weekday of the day counted on from the month's first. Other
// forms have none and sort lowest, like NULL. Dates sort by their stored text, byte by byte.
const char *const sqliteDate = "addtime ~ '^[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])"
                               "([ T]([01][0-9]|2[0-4]):[0-5][0-9](:[0-5][0-9](\\.[0-9]+)?)?)? *$'";

QString orderClause(const RecordView &view)
{
    QString key;
    switch (view.order) {
    case StoredOrder::Newest:
        return QStringLiteral(" order by id desc");
    case StoredOrder::Month:
        key = QStringLiteral("case when %1 then substr(addtime, 6, 2) end").arg(QLatin1String(sqliteDate));
        break;
    case StoredOrder::Date:
        key = QStringLiteral("addtime collate \"C\"");
        break;
    case StoredOrder::Weekday:
        key = QStringLiteral("case when %1 and substr(addtime, 1, 4) <> '0000' then extract(dow from "
                             "make_date(substr(addtime, 1, 4)::integer, substr(addtime, 6, 2)::integer, 1) "
                             "+ (substr(addtime, 9, 2)::integer - 1)) end")
                  .arg(QLatin1String(sqliteDate));
        break;
    }
    const bool descending = view.direction == SortDirection::Descending;
    return QStringLiteral(" order by %1 %2, id desc")
        .arg(key, descending ? QStringLiteral("desc nulls last") : QStringLiteral("asc nulls first"));
}

// Every statement of the program fails unrun on a text holding a single quote; so do these.
// A server's text holds no NUL character, and libpq would cut a value there: such a value fails its
// statement unrun, as a single quote does in every store, instead of being stored cut short.
bool holdsNul(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->contains(QChar(0));
}

bool acceptable(const QVariantList &values)
{
    return Database::valuesAreAcceptable(values) && std::none_of(values.begin(), values.end(), holdsNul);
}

QVariantList fieldValues(const Record &record)
{
    QVariantList values;
    for (int f = 0; f < RecordFields::Count; ++f)
        values << RecordFields::value(record, RecordFields::Field(f));
    return values;
}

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

// The same from the fields of a row that COPY wrote: id, the record's fields, and the version when
// it was asked for. False for a row of other fields.
bool storedRow(const QByteArrayView *fields, int count, bool withVersion, StoredRow &stored)
{
    if (count != 1 + RecordFields::Count + (withVersion ? 1 : 0))
        return false;
    bool ok = false;
    stored.id = fields[0].toLongLong(&ok);
    for (int f = 0; f < RecordFields::Count; ++f)
        stored.fields[size_t(f)] = fields[f + 1];
    if (ok && withVersion)
        stored.version = fields[1 + RecordFields::Count].toLongLong(&ok);
    return ok;
}

// A lookup list as one text of CR LF lines, as its file beside a single-user log holds it.
const QByteArray listTextSql
    = "select coalesce(string_agg(name, E'\\r\\n' order by position), '') from lookup_list where list=$1";

const QByteArray selectColumns = "select id," + RecordFields::columnList() + ",version from main_qzpt_com";

StoreResult<RecordIds> idsOf(const PgResult &result, StoreFault fault)
{
    if (!result.ok())
        return StoreResult<RecordIds>::failed(fault);
    RecordIds ids;
    for (int r = 0; r < result.rowCount(); ++r)
        ids.push_back(result.integer(r, 0));
    return ids;
}

// A write's outcome without the count of the records it changed.
StoreResult<> doneOf(const StoreResult<int> &written)
{
    if (!written.ok())
        return StoreResult<>::failed(written.fault());
    return Done();
}

} // namespace

PgRecords::PgRecords(const QString &conninfo)
    : m_conninfo(conninfo)
{
}

PgRecords::~PgRecords() = default;

bool PgRecords::openInRunDirectory(const QString &)
{
    QMutexLocker locker(&m_writer.mutex);
    if (m_open)
        return true;
    if (!m_writer.connection.open(m_conninfo)) {
        m_errorMessage = m_writer.connection.errorMessage();
        return false;
    }
    m_writer.used = true;
    m_writer.pid = m_writer.connection.serverPid();
    const PgResult schema = PgSchema::ensure(m_writer.connection);
    if (!schema.ok()) {
        m_errorMessage = schema.message();
        return false;
    }
    limitWaits(m_writer);
    // What the login may do, from its privileges: the window offers no command the server would
    // refuse.
    m_rights = PgAccess::privileges(m_writer.connection);
    m_open = true;
    return true;
}

AccessRights PgRecords::rights() const
{
    return m_rights;
}

StoreResult<RecordStamp> PgRecords::stamp(qint64 id)
{
    QMutexLocker locker(&m_writer.mutex);
    PgResult failure;
    RecordStamp found;
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [&](PgConnection &connection) {
            found = PgAccess::stamp(connection, id, &failure);
            return failure;
        },
        &fault);
    if (!result.ok())
        return StoreResult<RecordStamp>::failed(fault);
    return found;
}

StoreResult<std::vector<HistoryEntry>> PgRecords::history(qint64 id)
{
    QMutexLocker locker(&m_writer.mutex);
    PgResult failure;
    std::vector<HistoryEntry> entries;
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [&](PgConnection &connection) {
            entries = PgAccess::history(connection, id, &failure);
            return failure;
        },
        &fault);
    if (!result.ok())
        return StoreResult<std::vector<HistoryEntry>>::failed(fault);
    return entries;
}

bool PgRecords::isOpen() const
{
    return m_open;
}

QString PgRecords::errorMessage() const
{
    return m_errorMessage;
}

QString PgRecords::where() const
{
    QMutexLocker locker(&const_cast<PgRecords *>(this)->m_writer.mutex);
    PgConnection &connection = const_cast<PgRecords *>(this)->m_writer.connection;
    const PgResult result
        = connection.execute("select current_database(), coalesce(inet_server_addr()::text, ''), session_user");
    if (!result.ok())
        return QString();
    // A unix socket has no address: the server is on this machine.
    const QString host = result.text(0, 1).section(QLatin1Char('/'), 0, 0);
    // The login first: two recruiters' windows side by side on one log are told apart.
    return result.text(0, 2) + QStringLiteral(" · ") + result.text(0, 0) + QLatin1Char('@')
        + (host.isEmpty() ? QStringLiteral("localhost") : host);
}

std::vector<int> PgRecords::sessionPids() const
{
    std::vector<int> pids;
    for (const Session *session : { &m_reader, &m_writer, &m_batch }) {
        if (const int pid = session->pid.load())
            pids.push_back(pid);
    }
    return pids;
}

bool PgRecords::ready(Session &session, StoreFault *fault)
{
    if (fault)
        *fault = StoreFault::None;
    if (!m_open)
        return false;
    if (session.used && session.connection.isOpen())
        return true;
    // A connection that broke is made again by the next operation that needs it.
    const bool connected = session.used ? session.connection.reconnect() : session.connection.open(m_conninfo);
    if (!connected) {
        if (fault)
            *fault = StoreFault::Disconnected;
        return false;
    }
    session.used = true;
    session.pid = session.connection.serverPid();
    limitWaits(session);
    return true;
}

void PgRecords::limitWaits(Session &session)
{
    PgConnection &connection = session.connection;
    // A record a colleague holds in an open transaction (psql, a long import) is met like a busy
    // file: the statement gives up after a few seconds and the user is told to try again, instead of
    // a window that waits as long as the colleague does.
    connection.execute("set lock_timeout = '5s'");
    if (&session == &m_writer) {
        // The writer's statements touch a record or a list: one the server works on for longer is
        // stopped by the server, and the user told that it is busy; a server that says nothing
        // for longer is taken for gone.
        connection.execute("set statement_timeout = '8s'");
        connection.setAnswerLimit(10000);
    } else {
        // A reading of every record or an import's batch may work for long on a large log, but
        // never for long without a word: a reading streams its rows.
        connection.setAnswerLimit(60000);
    }
}

StoreFault PgRecords::faultOf(const PgResult &result)
{
    switch (result.error()) {
    case PgError::None:
    case PgError::Other:
    case PgError::Cancelled:
        return StoreFault::None;
    case PgError::ConnectionLost:
        return StoreFault::Disconnected;
    case PgError::PermissionDenied:
        return StoreFault::Denied;
    case PgError::Conflict:
        return StoreFault::Busy;
    }
    return StoreFault::None;
}

PgResult PgRecords::read(Session &session, const std::function<PgResult(PgConnection &connection)> &run,
    StoreFault *fault, const std::function<bool()> &handedOver)
{
    PgResult result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ready(session, fault))
            return result;
        result = run(session.connection);
        if (result.error() != PgError::ConnectionLost || (handedOver && handedOver()))
            break;
    }
    if (fault)
        *fault = faultOf(result);
    return result;
}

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
    Q_ASSERT(!(flagView || search) || values.size() == 1);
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
                QByteArray copySql = sql;
                if (flagView || search) {
                    const PgResult set
                        = connection.execute("select set_config('recruitment.view_value', $1, false)", values);
                    if (!set.ok())
                        return set;
                    copySql.replace("$1",
                        flagView ? "(select current_setting('recruitment.view_value'))"
                                 : "current_setting('recruitment.view_value')");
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
                    stored.version = chunk.integer(r, 10);
                    handedOver = true;
                    row(stored);
                    return true;
                },
                cancelled);
        },
        &reading.fault, [&handedOver] { return handedOver; });
    reading.cancelled = result.error() == PgError::Cancelled;
    reading.ok = result.ok();
    return reading;
}

StoreResult<std::array<int, 12>> PgRecords::countMonthly(int year, MonthlyMeasure measure)
{
    QVariantList values;
    QString where = withinDays(QDate(year, 1, 1), QDate(year, 12, 31), values);
    switch (measure) {
    case MonthlyMeasure::All:
        break;
    case MonthlyMeasure::Arrived:
        where += QStringLiteral(" and ") + isYes(RecordFields::Arrived, values);
        break;
    case MonthlyMeasure::NotArrived:
        where += QStringLiteral(" and ") + isNotYes(RecordFields::Arrived, values);
        break;
    case MonthlyMeasure::FollowedUp:
        where += QStringLiteral(" and ") + isYes(RecordFields::FollowedUp, values);
        break;
    case MonthlyMeasure::NotFollowedUp:
        where += QStringLiteral(" and ") + isNotYes(RecordFields::FollowedUp, values);
        break;
    }
    // A year the date boxes cannot show (a year with a fraction comes as 0) holds no record.
    if (year < 100 || year > 9999)
        return std::array<int, 12> {};
    QMutexLocker locker(&m_reader.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_reader,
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
    QMutexLocker locker(&m_reader.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_reader,
        [&](PgConnection &connection) {
            return connection.execute("select count(*) filter (where " + yes.toUtf8()
                    + "), count(*) from main_qzpt_com where " + within.toUtf8(),
                values);
        },
        &fault);
    if (!result.ok() || result.rowCount() != 1)
        return StoreResult<FlagCount>::failed(fault);
    FlagCount count;
    count.yes = int(result.integer(0, 0));
    count.no = int(result.integer(0, 1)) - count.yes;
    return count;
}

namespace {

// Rows on their way from the reading of the server to the file: the reading thread copies their
// fields and goes on while a second thread stores them, so that the server's sending, our reading
// and the file's writing overlap instead of taking turns.
struct RowBatch {
    struct Row {
        qint64 id;
        std::array<qsizetype, RecordFields::Count> starts;
        std::array<qsizetype, RecordFields::Count> sizes; // -1: NULL
    };
    std::vector<Row> rows;
    std::vector<char> bytes;

    void clear()
    {
        rows.clear();
        bytes.clear();
    }
};

// Stores a batch's rows in the file; false at the first that could not be written.
bool store(SingleUserFile &file, const RowBatch &batch)
{
    StoredRow stored;
    for (const RowBatch::Row &row : batch.rows) {
        stored.id = row.id;
        for (size_t f = 0; f < size_t(RecordFields::Count); ++f) {
            stored.fields[f] = row.sizes[f] < 0 ? QByteArrayView()
                                                : QByteArrayView(batch.bytes.data() + row.starts[f], row.sizes[f]);
        }
        if (!file.add(stored))
            return false;
    }
    return true;
}

} // namespace

StoreResult<> PgRecords::copyTo(const QString &path)
{
    StoreFault fault = StoreFault::None;
    if (!writeCopy(path, &fault))
        return StoreResult<>::failed(fault);
    return Done();
}

bool PgRecords::writeCopy(const QString &path, StoreFault *fault)
{
    QMutexLocker locker(&m_reader.mutex);
    if (!ready(m_reader, fault))
        return false;
    // The three name lists, which the single-user program keeps as files beside its log: read first,
    // so that a server that cannot give them leaves the backup as it was.
    std::vector<std::pair<QString, QString>> listFiles;
    for (const LookupListFile::List &list : LookupListFile::lists()) {
        const PgResult names = m_reader.connection.execute(
            listTextSql,
            { QString::fromLatin1(list.column) });
        if (!names.ok() || names.rowCount() != 1) {
            if (fault)
                *fault = faultOf(names);
            return false;
        }
        listFiles.emplace_back(LookupListFile::path(QFileInfo(path).path(), list.name), names.text(0, 0));
    }
    SingleUserFile file(path);
    if (!file.begin())
        return false;
    // The rows go into the file as they come, so memory holds a few thousand of them however large
    // the log. One COPY reads them all from one snapshot, however long the copy takes and whoever
    // writes meanwhile.
    // The writing falls behind the reading now and then (the disk, the machine's cores shared with
    // the server): up to sixteen batches, a few megabytes, wait meanwhile, so the reading goes on.
    constexpr size_t batchRows = 4096;
    HandOver<RowBatch> storing([&file](RowBatch &batch) { return store(file, batch); }, 16);
    RowBatch batch;
    StoredRow stored;
    bool handedOver = true;
    const PgResult result = m_reader.connection.readCopy(
        "select id," + RecordFields::columnList() + " from main_qzpt_com order by id",
        [&](const QByteArrayView *fields, int count) {
            if (!storedRow(fields, count, false, stored)) {
                handedOver = false;
                return false;
            }
            RowBatch::Row &row = batch.rows.emplace_back();
            row.id = stored.id;
            for (size_t f = 0; f < size_t(RecordFields::Count); ++f) {
                const QByteArrayView cell = stored.fields[f];
                row.starts[f] = qsizetype(batch.bytes.size());
                row.sizes[f] = cell.data() ? cell.size() : -1;
                batch.bytes.insert(batch.bytes.end(), cell.begin(), cell.end());
            }
            if (batch.rows.size() == batchRows) {
                handedOver = storing.push(std::move(batch));
                batch = storing.recycled();
            }
            return handedOver;
        });
    if (result.ok() && handedOver && !batch.rows.empty())
        handedOver = storing.push(std::move(batch));
    const bool written = storing.finish();
    if (fault)
        *fault = faultOf(result);
    // A reading that broke off leaves no file: what the path named before stays.
    if (!(result.ok() && handedOver && written && file.finish()))
        return false;
    for (const auto &[listPath, text] : listFiles) {
        if (!LookupListFile::writeText(listPath, text))
            return false;
    }
    return true;
}

StoreResult<int> PgRecords::write(const QByteArray &sql, const QVariantList &values)
{
    if (!acceptable(values))
        return StoreResult<int>::failed(StoreFault::None);
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_writer, &fault))
        return StoreResult<int>::failed(fault);
    const PgResult result = m_writer.connection.execute(sql, values);
    // Nobody cancels the writer's statements: one that was stopped ran past its time limit.
    if (!result.ok())
        return StoreResult<int>::failed(result.error() == PgError::Cancelled ? StoreFault::Busy : faultOf(result));
    return int(result.affectedRows());
}

StoreResult<> PgRecords::insert(const Record &record)
{
    return doneOf(write(RecordFields::insertStatement('$'), fieldValues(record)));
}

StoreResult<> PgRecords::update(const Record &record)
{
    QVariantList values = fieldValues(record);
    values << record.id << record.version;
    // The server counts the record's versions; a save made over an older one than it holds would
    // overwrite what a colleague saved meanwhile.
    // The server's trigger counts the version up.
    const StoreResult<int> written
        = write("update main_qzpt_com set " + RecordFields::assignments('$') + " where id=$10 and version=$11", values);
    if (written.ok() && written.value() == 0) {
        const StoreResult<RecordIds> still = findId(record.id);
        return StoreResult<>::failed(!still.ok() ? still.fault()
                : still->empty()                 ? StoreFault::Gone
                                                 : StoreFault::Conflict);
    }
    return doneOf(written);
}

StoreResult<> PgRecords::remove(qint64 id)
{
    return doneOf(write("delete from main_qzpt_com where id=$1", { id }));
}

StoreResult<RecordIds> PgRecords::findPair(const QString &applicant, const QString &telephone)
{
    // A text with a single quote finds no record: the write that follows then fails on it.
    if (!acceptable({ applicant, telephone }))
        return RecordIds();
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [&](PgConnection &connection) {
            return connection.execute("select id from main_qzpt_com where yps=$1 and tel=$2", { applicant, telephone });
        },
        &fault);
    return idsOf(result, fault);
}

StoreResult<RecordIds> PgRecords::findId(qint64 id)
{
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer,
        [id](PgConnection &connection) {
            return connection.execute("select id from main_qzpt_com where id=$1", { id });
        },
        &fault);
    return idsOf(result, fault);
}

StoreResult<> PgRecords::readPairs(const std::function<void(qint64, const QString &, const QString &)> &sink)
{
    QMutexLocker locker(&m_batch.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_batch, &fault))
        return StoreResult<>::failed(fault);
    // Every record's pair, through COPY: a million of them, one row at a time, took a second.
    bool read = true;
    const PgResult result = m_batch.connection.readCopy(
        "select id, yps, tel from main_qzpt_com where yps is not null and tel is not null",
        [&](const QByteArrayView *fields, int count) {
            read = count == 3;
            const qint64 id = read ? fields[0].toLongLong(&read) : 0;
            if (read)
                sink(id, QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]));
            return read;
        });
    if (!result.ok() || !read)
        return StoreResult<>::failed(faultOf(result));
    return Done();
}

namespace {
QString listColumn(const QString &name)
{
    for (const LookupListFile::List &list : LookupListFile::lists()) {
        if (list.name == name)
            return QString::fromLatin1(list.column);
    }
    return QString();
}
}

StoreResult<QString> PgRecords::lookupListText(const QString &name)
{
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    const PgResult result = read(
        m_writer, [&name](PgConnection &connection) { return connection.execute(listTextSql, { listColumn(name) }); },
        &fault);
    if (!result.ok())
        return StoreResult<QString>::failed(fault);
    return result.rowCount() == 1 ? result.text(0, 0) : QString();
}

StoreResult<> PgRecords::saveLookupList(const QString &name, const QString &text)
{
    const QString column = listColumn(name);
    if (column.isEmpty())
        return StoreResult<>::failed(StoreFault::None);
    QMutexLocker locker(&m_writer.mutex);
    StoreFault fault = StoreFault::None;
    if (!ready(m_writer, &fault))
        return StoreResult<>::failed(fault);
    PgConnection &connection = m_writer.connection;
    // The whole list at once: a colleague reads the old list or the new one, never half of each.
    PgResult result = connection.execute("begin");
    if (result.ok())
        result = connection.execute("delete from lookup_list where list=$1", { column });
    // Every line in one statement, split by the server as the text splits into lines here, an empty
    // text into one empty line: a list of millions of names is one round trip, not millions.
    if (result.ok()) {
        result = connection.execute("insert into lookup_list (list, position, name) select $1, position, name "
                                    "from unnest(case when $2 = '' then array[''] else string_to_array($2, E'\\r\\n') "
                                    "end) with ordinality as lines(name, position)",
            { column, text });
    }
    if (result.ok())
        result = connection.execute("commit");
    if (!result.ok())
        connection.execute("rollback");
    if (!result.ok())
        return StoreResult<>::failed(faultOf(result));
    return Done();
}

int PgRecords::watchChanges()
{
    // The changes from now on: those numbered after the highest number given so far. The watchers
    // are locked only after the batch's session is let go: a batch that runs takes the two the
    // other way round (takeChangedRows).
    // The highest number is read under the import lock: every write that numbers its changes waits
    // for it, so no change with a lower number can commit after the look.
    qint64 seen = 0;
    {
        QMutexLocker locker(&m_batch.mutex);
        if (ready(m_batch, nullptr)) {
            PgConnection &connection = m_batch.connection;
            PgResult result = connection.execute("begin");
            if (result.ok())
                result = connection.execute("select main_qzpt_com_lock_for_import()");
            if (result.ok())
                result = connection.execute("select coalesce(max(change_no), 0) from main_qzpt_com");
            if (result.ok() && result.rowCount() == 1)
                seen = result.integer(0, 0);
            if (!connection.execute("commit").ok())
                connection.execute("rollback");
        }
    }
    QMutexLocker watch(&m_watchMutex);
    m_watchers[++m_lastWatcher] = seen;
    return m_lastWatcher;
}

void PgRecords::unwatchChanges(int watcher)
{
    QMutexLocker watch(&m_watchMutex);
    m_watchers.erase(watcher);
}

namespace {

// An import's lines go to the server as rows of this table, one COPY for each set of lines; a few
// statements then store the whole set. The table lives until the batch's transaction ends. line
// numbers the batch's lines, candidates are the ids the import expects to hold the pair.
const QByteArray importTable = "create temp table import_lines (line integer, candidates bigint[], unwritable boolean,"
                               " addtime text, zt text, yys text, yps text, tel text, msr text, yndg text, bs text,"
                               " yngs text) on commit drop";

// Whether record m holds line i's values already, as the file compares them: the date exactly,
// NULL and empty alike for the names, the remark with its CR LF pairs read as the spaces an export
// writes for them.
const QByteArray holdsValues
    = "m.addtime is not distinct from i.addtime and coalesce(m.zt,'') = i.zt and "
      "coalesce(m.yys,'') = i.yys and coalesce(m.msr,'') = i.msr and "
      "m.yndg is not distinct from i.yndg and replace(coalesce(m.bs,''), E'\\r\\n', ' ') = i.bs "
      "and m.yngs is not distinct from i.yngs";
// The records that still hold a line's pair: a candidate deleted or changed meanwhile is none.
const QByteArray stillHoldsPair = "m.id = any(i.candidates) and m.yps = i.yps and m.tel = i.tel";

// The lines of the set whose pair a candidate still holds, and whether one of them must be written.
const QByteArray findHolders = "select i.line, bool_or(not i.unwritable and not (" + holdsValues
    + ")) from import_lines i join main_qzpt_com m on " + stillHoldsPair + " where i.line >= $1 group by i.line";
// The line's values into each record that holds its pair and not its values already; the pair
// stays, and a remark equal to the stored one with its line breaks as spaces keeps the stored one.
const QByteArray updateHolders
    = "update main_qzpt_com m set addtime = i.addtime, zt = i.zt, yys = i.yys, msr = i.msr, yndg = i.yndg, "
      "bs = case when replace(m.bs, E'\\r\\n', ' ') = i.bs then m.bs else i.bs end, yngs = i.yngs "
      "from import_lines i where i.line >= $1 and not i.unwritable and "
    + stillHoldsPair + " and not (" + holdsValues + ")";
// The lines that add records. The pairs of a set differ from each other, so the pair tells which
// line each new id belongs to.
const QByteArray insertLines = "insert into main_qzpt_com (" + RecordFields::columnList() + ") select "
    + RecordFields::columnList() + " from import_lines where line = any($1::integer[]) order by line returning id, yps, tel";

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
        // An import's batch decides alone, with every change it does not know of committed: two
        // imports of one file at once must not both add a pair.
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
        // Read inside the batch, under the import lock, the look is complete: no change below the
        // highest number seen can commit later. Once the batch is committed they are read outside a
        // transaction, still on the batch's connection.
        const QByteArray sql = "select id, change_no from main_qzpt_com where change_no > $1";
        const PgResult result = m_open ? run(sql, { found->second })
            : m_connection.isOpen()    ? m_connection.execute(sql, { found->second })
                                       : PgResult();
        for (int r = 0; r < result.rowCount(); ++r) {
            ids.push_back(result.integer(r, 0));
            found->second = std::max(found->second, result.integer(r, 1));
        }
        return ids;
    }

    bool pairOf(qint64 id, QString &applicant, QString &telephone) override
    {
        const PgResult result = run("select yps, tel from main_qzpt_com where id=$1", { id });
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
        const bool refused = applicant.contains('\'') || telephone.contains('\'')
            || (!write.unwritable && (!RecordStore::acceptsTexts(r) || !acceptable(fieldValues(r))));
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
        PgConnection::appendCopyLine(m_copy,
            { held.line, integerArray(write.candidates), write.unwritable ? QByteArray("t") : QByteArray("f"),
                serverText(r.date), serverText(r.entity), serverText(r.inviter), applicant, telephone,
                serverText(r.interviewer), serverText(r.arrived), serverText(r.remark), serverText(r.followedUp) });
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
        bool stored = m_open && m_tableMade;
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
        // A text with a single quote fails unrun and leaves the transaction as it was.
        if (!acceptable(values))
            return PgResult(PgError::Other, QStringLiteral("a text holds a single quote"));
        const PgResult result = m_connection.execute(sql, values);
        if (!result.ok()) {
            m_lost = true;
            const StoreFault fault = PgRecords::faultOf(result);
            if (m_fault == StoreFault::None)
                m_fault = fault;
        }
        return result;
    }

    // A fault of the server ends the batch: nothing of it is stored.
    void note(const PgResult &result)
    {
        m_lost = true;
        if (m_fault == StoreFault::None)
            m_fault = PgRecords::faultOf(result);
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
