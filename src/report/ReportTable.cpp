/*
 * Joins the counts of two periods into one row per name and turns the rows into sort keys, cell
 * texts, headings and CSV lines. The constructor merges both lists by name, adds each count to the
 * total as well, and ends with a sort. The column number ties the rest together: key(), heading()
 * and cell() split it into a block (the period, 上期 or the change) and a figure from 0 to 4, so the
 * Column enum, figureNames and figure() must list the five figures in the same order.
 */
#include "ReportTable.h"

#include "CsvFormat.h"
#include "TextCodec.h"

#include <QHash>

#include <algorithm>

namespace {

QString signedNumber(int n)
{
    return n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n);
}

const char *const figureNames[] = { "邀约人数", "到岗人数", "到岗率", "录用跟踪人数", "录用跟踪率" };

// The figure of a column counted from Records, of one period.
int figure(const ReportFigures &figures, int which)
{
    switch (which) {
    case 0:
        return figures.records;
    case 1:
        return figures.arrived;
    case 2:
        return figures.arrivedRate();
    case 3:
        return figures.followedUp;
    default:
        return figures.followedUpRate();
    }
}

bool isRate(int which)
{
    return which == 2 || which == 4;
}

} // namespace

ReportTable::ReportTable(ReportGrouping grouping, const QList<GroupCount> &current, const QList<GroupCount> &previous)
    : m_grouping(grouping)
{
    QHash<QString, qsizetype> places;
    // The reference holds only until the next append to m_rows, so it is used at once and not
    // kept. A name counted in both periods shares one row; a name counted only in 上期 gets a row
    // whose current figures stay as they began.
    const auto rowOf = [&](const QString &name) -> Row & {
        const auto place = places.constFind(name);
        if (place != places.cend())
            return m_rows[*place];
        places.insert(name, m_rows.size());
        m_rows.append(Row { name, {}, {} });
        return m_rows.last();
    };
    for (const GroupCount &count : current) {
        const ReportFigures figures { count.records, count.arrived, count.followedUp };
        rowOf(count.name).current.add(figures);
        m_total.current.add(figures);
    }
    for (const GroupCount &count : previous) {
        const ReportFigures figures { count.records, count.arrived, count.followedUp };
        rowOf(count.name).previous.add(figures);
        m_total.previous.add(figures);
    }
    sort(Records, true);
}

// Column 8 lies in the 上期 block and gives figure 8 - 6 = 2, the rate of arrival; column 13 gives
// the change of that same figure, 13 - 11 = 2. Name has no number, so sort() and cell() deal with
// it before they call this.
qint64 ReportTable::key(const Row &row, int column)
{
    if (column >= Records && column < PreviousRecords)
        return figure(row.current, column - Records);
    if (column >= PreviousRecords && column < RecordsChange)
        return figure(row.previous, column - PreviousRecords);
    const int which = column - RecordsChange;
    return figure(row.current, which) - figure(row.previous, which);
}

void ReportTable::sort(int column, bool descending)
{
    // Names in the order of their GBK bytes, as the list orders Chinese names (by pinyin for the
    // common characters); the empty name last.
    const auto nameBefore = [](const Row &a, const Row &b) {
        if (a.name.isEmpty() != b.name.isEmpty())
            return b.name.isEmpty();
        return TextCodec::toGbk(a.name) < TextCodec::toGbk(b.name);
    };
    // This first pass settles the ties: the second sort is stable, so rows with equal figures stay
    // in name order whether the figures ascend or descend.
    std::stable_sort(m_rows.begin(), m_rows.end(), nameBefore);
    if (column == Name) {
        // Reversed, the empty name comes first instead of last.
        if (descending)
            std::reverse(m_rows.begin(), m_rows.end());
        return;
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), [column, descending](const Row &a, const Row &b) {
        return descending ? key(a, column) > key(b, column) : key(a, column) < key(b, column);
    });
}

QString ReportTable::heading(int column) const
{
    if (column == Name)
        return ReportGroupings::caption(m_grouping);
    if (column < PreviousRecords)
        return QString::fromUtf8(figureNames[column - Records]);
    if (column < RecordsChange)
        return QStringLiteral("上期") + QString::fromUtf8(figureNames[column - PreviousRecords]);
    return QString::fromUtf8(figureNames[column - RecordsChange]) + QStringLiteral("变化");
}

QString ReportTable::cell(const Row &row, int column, bool total)
{
    // The total is asked about first, because its own name is empty too and would otherwise read
    // （未填写）.
    if (column == Name)
        return total ? totalName() : row.name.isEmpty() ? unnamed() : row.name;
    const qint64 value = key(row, column);
    if (column >= RecordsChange)
        return signedNumber(int(value));
    const int which = (column - Records) % 5;
    return isRate(which) ? ReportFigures::rateText(int(value)) : QString::number(value);
}

void ReportTable::appendCsvLine(const QStringList &fields, QByteArray &out)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        // Converting before quoting is sound in GBK, where the second byte of a character is never
        // a comma or a quote.
        CsvFormat::appendField(TextCodec::toGbk(fields.at(i)), out);
    }
    out += "\r\n";
}

QByteArray ReportTable::csv() const
{
    QByteArray out;
    const auto line = [&out](const QStringList &fields) { appendCsvLine(fields, out); };
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column)
        fields << heading(column);
    line(fields);
    const auto rowLine = [&](const Row &row, bool total) {
        QStringList cells;
        for (int column = 0; column < ColumnCount; ++column)
            cells << cell(row, column, total);
        line(cells);
    };
    for (const Row &row : m_rows)
        rowLine(row, false);
    rowLine(m_total, true);
    return out;
}
