#include "RecordListModel.h"

#include "ListColumn.h"

#include <QThreadPool>

#include <memory>
#include <utility>

namespace {

// Rows the list no longer shows. A million of them take a hundred and fifty megabytes whose freeing
// costs the window's thread some ten milliseconds just as a reload starts: a thread of the
// process's pool frees large ones while the next rows are read.
void letGo(RecordRows rows)
{
    if (rows.size() < 50000)
        return;
    auto gone = std::make_shared<RecordRows>(std::move(rows));
    QThreadPool::globalInstance()->start([gone]() mutable { gone.reset(); });
}

}

RecordListModel::RecordListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::make_shared<RecordRows>())
    , m_captions(designCaptions())
{
}

QStringList RecordListModel::designCaptions()
{
    QStringList captions;
    for (int c = 0; c < ColumnCount; ++c)
        captions << ListColumn::caption(c);
    return captions;
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows->size();
}

int RecordListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

// The id and the remark stand at the left of their cells, every other column in the middle.
QVariant alignmentOf(int column)
{
    const bool left = column == RecordListModel::Id || column == RecordListModel::Remark;
    return int((left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
}

}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows->size())
        return QVariant();
    switch (role) {
    case TextRole:
        return m_rows->cellText(index.row(), index.column());
    case AlignmentRole:
        return alignmentOf(index.column());
    }
    return QVariant();
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case TextRole:
        return m_captions.value(section);
    case AlignmentRole:
        return alignmentOf(section);
    }
    return QVariant();
}

void RecordListModel::clear()
{
    if (m_rows->isEmpty())
        return;
    beginResetModel();
    RecordRows shown = replace(RecordRows());
    endResetModel();
    letGo(std::move(shown));
}

void RecordListModel::setRows(RecordRows rows)
{
    beginResetModel();
    RecordRows shown = replace(std::move(rows));
    endResetModel();
    letGo(std::move(shown));
}

RecordRows RecordListModel::replace(RecordRows rows)
{
    // The rows are replaced in the same object, which rows() keeps naming, unless a worker still
    // reads them (sharedRows): those stay as they are for it, and the model takes a new object.
    if (m_rows.use_count() == 1) {
        RecordRows shown = std::move(*m_rows);
        *m_rows = std::move(rows);
        return shown;
    }
    m_rows = std::make_shared<RecordRows>(std::move(rows));
    return RecordRows();
}

QString RecordListModel::cellText(int row, int column) const
{
    if (row < 0 || row >= m_rows->size())
        return QString();
    return m_rows->cellText(row, column);
}

Record RecordListModel::recordAt(int row) const
{
    Record record;
    if (row < 0 || row >= m_rows->size())
        return record;
    record.id = m_rows->id(row);
    record.version = m_rows->version(row);
    for (int f = 0; f < RecordFields::Count; ++f)
        RecordFields::value(record, RecordFields::Field(f))
            = m_rows->cellText(row, ListColumn::ofField(RecordFields::Field(f)));
    return record;
}

void RecordListModel::setCaptions(const QStringList &captions)
{
    if (captions == m_captions)
        return;
    m_captions = captions;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}
