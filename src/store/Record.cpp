/*
 * Derives the SQL column lists, placeholders, captions and member access of a record from one
 * table. A field's enum value is its index there, so the rows must stand in the enum's order. The
 * statement builders walk the table in that same order, which keeps each placeholder with its
 * column.
 */
#include "Record.h"

namespace RecordFields {

// Count fixes the size: a surplus row does not compile, but a missing one would leave a zeroed
// last entry.
const Description table[Count] = {
    { "addtime", u"日期", Kind::Date, false, 80, &Record::date, "DATETIME" },
    { "zt", u"主体", Kind::Text, false, 100, &Record::entity, "VARCHAR (50)" },
    { "yys", u"邀约者", Kind::Text, false, 70, &Record::inviter, "VARCHAR (30)" },
    { "yps", u"应聘者", Kind::Text, true, 80, &Record::applicant, "VARCHAR (30)" },
    { "tel", u"电话号码", Kind::Text, true, 100, &Record::telephone, "VARCHAR (20)" },
    { "msr", u"面试人", Kind::Text, false, 80, &Record::interviewer, "VARCHAR (30)" },
    { "yndg", u"是否到岗", Kind::Flag, false, 60, &Record::arrived, "VARCHAR (4)" },
    { "bs", u"备注（未到岗原因）", Kind::Text, false, 220, &Record::remark, "TEXT" },
    { "yngs", u"录用跟踪", Kind::Flag, false, 60, &Record::followedUp, "VARCHAR (4)" },
#ifdef RECRUITMENT_PROBE_FIELD
    { "lyqd", u"来源渠道", Kind::Text, false, 80, &Record::channel, "VARCHAR (30)" },
#endif
};

namespace {
// Numbered from 1, so field 0 gives $1; any other placeholder character is repeated without a
// number.
QByteArray placeholderOf(char placeholder, int field)
{
    return placeholder == '$' ? '$' + QByteArray::number(field + 1) : QByteArray(1, placeholder);
}
}

QByteArray columnList(const char *prefix)
{
    QByteArray list;
    for (int f = 0; f < Count; ++f)
        list += (f ? "," : "") + QByteArray(prefix) + table[f].column;
    return list;
}

QByteArray pairColumns(const char *prefix)
{
    QByteArray list;
    for (int f = 0; f < Count; ++f) {
        if (table[f].key)
            list += (list.isEmpty() ? "" : ",") + QByteArray(prefix) + table[f].column;
    }
    return list;
}

QByteArray insertStatement(char placeholder)
{
    QByteArray values;
    for (int f = 0; f < Count; ++f)
        values += (f ? "," : "") + placeholderOf(placeholder, f);
    return "insert into main_qzpt_com (" + columnList() + ") values(" + values + ")";
}

// With nine fields this takes $1 to $9, so a further parameter of the statement starts at $10.
QByteArray assignments(char placeholder)
{
    QByteArray list;
    for (int f = 0; f < Count; ++f)
        list += (f ? "," : "") + QByteArray(table[f].column) + '=' + placeholderOf(placeholder, f);
    return list;
}

QString caption(Field field)
{
    return QString::fromUtf16(table[field].caption);
}

QString &value(Record &record, Field field)
{
    return record.*(table[field].member);
}

const QString &value(const Record &record, Field field)
{
    return record.*(table[field].member);
}

QString exportCaption(int column)
{
    // Month and weekday are answered first, as exportField gives Count for them, an index past the
    // table's end.
    if (column == ExportMonth)
        return QStringLiteral("月份");
    if (column == ExportWeekday)
        return QStringLiteral("星期");
    return caption(exportField(column));
}

// Entity (1) goes to place 3, and 3 - 2 gives 1 again.
static_assert(exportField(exportColumn(Entity)) == Entity && exportField(exportColumn(Field(Count - 1))) == Count - 1,
    "exportField reads exportColumn back");

} // namespace RecordFields
