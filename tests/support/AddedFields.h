#pragma once

#include "Record.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

// The fields this build's record has beyond the nine it was designed with: none in the normal
// build, the probe field in the probe build (RECRUITMENT_PROBE_FIELD). A test that spells out the
// designed shape (an export line of eleven fields, a record's nine values, the editor's rows) adds
// the added fields' share here, so that it checks the same behaviour in both builds.
namespace AddedFields {

constexpr int First = RecordFields::FollowedUp + 1;
constexpr int Count = RecordFields::Count - First;

// The designed export line (or stored fields joined by separator) with an empty field for each
// added field: "…,是,否" gives "…,是,否," with one.
inline QString line(const QString &designed, QLatin1Char separator = QLatin1Char(','))
{
    return designed + QString(Count, separator);
}

// Each line of the text, every one ended by CR LF, so.
inline QString lines(const QString &designed)
{
    const QString end = QStringLiteral("\r\n");
    QStringList parts = designed.split(end);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        parts[i] = line(parts[i]);
    return parts.join(end);
}

// The designed values (a QStringList, a QVariantList) with an empty one for each added field.
template <typename List> List values(List designed)
{
    for (int i = 0; i < Count; ++i)
        designed << typename List::value_type();
    return designed;
}

// The stored columns of the added fields, which also name their boxes in the record editor.
inline QStringList columns()
{
    QStringList names;
    for (int f = First; f < RecordFields::Count; ++f)
        names << QString::fromLatin1(RecordFields::column(RecordFields::Field(f)));
    return names;
}

// The pixels the added fields' columns take in the list, which the remark's column gives up.
inline int listWidth()
{
    int width = 0;
    for (int f = First; f < RecordFields::Count; ++f)
        width += RecordFields::listWidth(RecordFields::Field(f));
    return width;
}

// The record editor's outer height: the designed 475 pixels and a row of 32 for each added field.
constexpr int recordEditorHeight = 475 + 32 * Count;

} // namespace AddedFields
