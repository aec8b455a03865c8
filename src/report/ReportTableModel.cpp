/*
 * Serves its own sorted copy of the report's table to a Qt view and adds the total as one more row
 * behind the others. The column and order sorted by last are remembered here, so a newly counted
 * table comes up in the order the user had picked.
 */
#include "ReportTableModel.h"

#include <QFont>

void ReportTableModel::setTable(const ReportTable &table)
{
    beginResetModel();
    m_table = table;
    // Sorted inside the reset, so the view first reads the rows when they are already in their
    // final order.
    m_table.sort(m_sortColumn, m_sortOrder == Qt::DescendingOrder);
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gives 0. A report without names still has one row,
    // the total, at the index data() compares with.
    return parent.isValid() ? 0 : int(m_table.rows().size()) + 1;
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ReportTable::ColumnCount;
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool total = index.row() == m_table.rows().size();
    const ReportTable::Row &row = total ? m_table.total() : m_table.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ReportTable::cell(row, index.column(), total);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (ReportTable::isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole:
        if (total) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // The long headings on two lines, 上期 and 变化 apart from the figure they qualify, so that
        // sixteen columns show whole in the window's width.
        QString heading = m_table.heading(section);
        // Both marks are two characters long: "上期邀约人数" breaks after its first two, "邀约人数变化" before
        // its last two.
        if (heading.startsWith(QStringLiteral("上期")))
            heading.insert(2, QLatin1Char('\n'));
        else if (heading.endsWith(QStringLiteral("变化")))
            heading.insert(heading.size() - 2, QLatin1Char('\n'));
        return heading;
    }
    return {};
}

void ReportTableModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged();
    m_table.sort(column, order == Qt::DescendingOrder);
    emit layoutChanged();
}
