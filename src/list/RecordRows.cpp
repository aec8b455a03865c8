#include "RecordRows.h"

#include "DateText.h"
#include "TextCodec.h"

namespace {
const char16_t yes[] = u"是";
}

void RecordRows::reserve(int rows)
{
    m_rows.reserve(size_t(rows));
}

void RecordRows::appendText(const QByteArray &stored)
{
    if (TextCodec::appendUtf8(stored.constData(), stored.size(), m_text))
        return;
    // Not UTF-8: a value written in GBK by another tool.
    const QString text = TextCodec::fromStored(stored.constData(), stored.size());
    const auto *p = reinterpret_cast<const char16_t *>(text.utf16());
    m_text.insert(m_text.end(), p, p + text.size());
}

void RecordRows::appendStored(int id, const QDate &date, const QByteArray (&fields)[FieldCount])
{
    Row row;
    row.id = id;
    row.date = date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0;
    row.start = quint32(m_text.size());
    for (int f = 0; f < FieldCount; ++f) {
        appendText(fields[f]);
        row.ends[f] = quint32(m_text.size());
    }
    m_rows.push_back(row);
}

QDate RecordRows::date(int row) const
{
    const qint32 d = m_rows[size_t(row)].date;
    if (d == 0)
        return QDate();
    return QDate(d / 10000, d / 100 % 100, d % 100);
}

QString RecordRows::field(int row, Field field) const
{
    const Row &r = m_rows[size_t(row)];
    const quint32 begin = field == 0 ? r.start : r.ends[field - 1];
    const quint32 end = r.ends[field];
    return QString(reinterpret_cast<const QChar *>(m_text.data() + begin), qsizetype(end - begin));
}

bool RecordRows::isYes(int row, Field field) const
{
    const Row &r = m_rows[size_t(row)];
    const quint32 begin = field == 0 ? r.start : r.ends[field - 1];
    return r.ends[field] - begin == 1 && m_text[begin] == yes[0];
}

QString RecordRows::cellText(int row, int column) const
{
    switch (column) {
    case 0:
        return QString::number(id(row));
    case 1:
        return DateText::monthText(date(row));
    case 2:
        return DateText::dateText(date(row));
    case 3:
        return DateText::weekdayText(date(row));
    default:
        if (column >= 4 && column <= 11)
            return field(row, Field(column - 4));
        return QString();
    }
}
