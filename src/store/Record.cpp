#include "Record.h"

namespace RecordFields {

namespace {
struct Description {
    const char *column;
    const char16_t *caption;
    int exportColumn;
    QString Record::*member;
};

const Description fields[Count] = {
    { "addtime", u"日期", 1, &Record::date },
    { "zt", u"主体", 3, &Record::entity },
    { "yys", u"邀约者", 4, &Record::inviter },
    { "yps", u"应聘者", 5, &Record::applicant },
    { "tel", u"电话号码", 6, &Record::telephone },
    { "msr", u"面试人", 7, &Record::interviewer },
    { "yndg", u"是否到岗", 8, &Record::arrived },
    { "bs", u"备注（未到岗原因）", 9, &Record::remark },
    { "yngs", u"录用跟踪", 10, &Record::followedUp },
};
}

const char *column(Field field)
{
    return fields[field].column;
}

namespace {
QByteArray placeholderOf(char placeholder, int field)
{
    return placeholder == '$' ? '$' + QByteArray::number(field + 1) : QByteArray(1, placeholder);
}
}

QByteArray columnList(const char *prefix)
{
    QByteArray list;
    for (int f = 0; f < Count; ++f)
        list += (f ? "," : "") + QByteArray(prefix) + fields[f].column;
    return list;
}

QByteArray insertStatement(char placeholder)
{
    QByteArray values;
    for (int f = 0; f < Count; ++f)
        values += (f ? "," : "") + placeholderOf(placeholder, f);
    return "insert into main_qzpt_com (" + columnList() + ") values(" + values + ")";
}

QByteArray assignments(char placeholder)
{
    QByteArray list;
    for (int f = 0; f < Count; ++f)
        list += (f ? "," : "") + QByteArray(fields[f].column) + '=' + placeholderOf(placeholder, f);
    return list;
}

QString caption(Field field)
{
    return QString::fromUtf16(fields[field].caption);
}

int exportColumn(Field field)
{
    return fields[field].exportColumn;
}

QString &value(Record &record, Field field)
{
    return record.*(fields[field].member);
}

const QString &value(const Record &record, Field field)
{
    return record.*(fields[field].member);
}

} // namespace RecordFields
