#pragma once

#include "ReportTable.h"

#include <QAbstractTableModel>

// The report's table for a view: its rows, then the total, which stays last however it is sorted.
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const ReportTable &table);
    const ReportTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    ReportTable m_table;
    int m_sortColumn = ReportTable::Records;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
