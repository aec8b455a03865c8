// The statements' text as the log's records are read from a server: the condition and order of a
// view, the column lists and the rows read in their order, and the values a statement may take.
// Every value is bound as a parameter: the text holds its placeholder alone.
#include "PgStatements.h"

#include "SingleQuote.h"

#include <algorithm>

namespace PgStatements {

namespace {

// The SettingValues living on this thread.
thread_local int settingValues = 0;

QByteArray settingName(qsizetype value)
{
    return "recruitment.view_value_" + QByteArray::number(value);
}

} // namespace

SettingValues::SettingValues()
{
    ++settingValues;
}

SettingValues::~SettingValues()
{
    --settingValues;
}

// Appends a value and returns its placeholder. A setting is read once, in a subquery of its own,
// rather than for every row the server compares.
QString bind(QVariantList &values, const QVariant &value)
{
    values << value;
    if (settingValues > 0)
        return QStringLiteral("(select current_setting('%1'))").arg(QLatin1String(settingName(values.size())));
    return QStringLiteral("$%1").arg(values.size());
}

QByteArray settingsStatement(int count)
{
    QByteArray sql = "select ";
    for (int v = 1; v <= count; ++v)
        sql += (v > 1 ? ", " : "") + ("set_config('" + settingName(v) + "', $" + QByteArray::number(v) + ", false)");
    return sql;
}

namespace {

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

} // namespace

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

namespace {

qint64 packed(const QDate &date)
{
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

} // namespace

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

namespace {

// The file orders months and weekdays by SQLite's reading of a date: the stored form alone
// (2015-03-07, with or without a valid time of day, trailing blanks allowed), any day from 01 to 31
// taken, the month as written, the weekday of the day counted on from the month's first. Other
// forms have none and sort lowest, like NULL. Dates sort by their stored text, byte by byte.
const char *const sqliteDate = "addtime ~ '^[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])"
                               "([ T]([01][0-9]|2[0-4]):[0-5][0-9](:[0-5][0-9](\\.[0-9]+)?)?)? *$'";

} // namespace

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

namespace {

// Every statement of the program fails unrun on a text holding a single quote; so do these.
// A server's text holds no NUL character, and libpq would cut a value there: such a value fails its
// statement unrun, as a single quote does in every store, instead of being stored cut short.
bool holdsNul(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->contains(QChar(0));
}

} // namespace

bool acceptable(const QVariantList &values)
{
    return !SingleQuote::inAny(values) && std::none_of(values.begin(), values.end(), holdsNul);
}

QVariantList fieldValues(const Record &record)
{
    QVariantList values;
    for (int f = 0; f < RecordFields::Count; ++f)
        values << RecordFields::value(record, RecordFields::Field(f));
    return values;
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

} // namespace PgStatements
