#pragma once

#include "ListColumn.h"
#include "Record.h"
#include "RecordRows.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

// The record list's columns (ListColumn) over the rows of the latest reload. Column 0 shows the
// record id (the list keeps it zero pixels wide); the editor and the deletion take a row's record,
// id and version included, from recordAt. Month, date and weekday texts are derived from the stored
// date when a cell is shown.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns of ListColumn, named for Qt's meta-object (a test that fails prints the name).
    enum Column {
        Id = ListColumn::Id,
        Month = ListColumn::Month,
        Date = ListColumn::Date,
        Weekday = ListColumn::Weekday,
        Entity = ListColumn::Entity,
        Inviter = ListColumn::Inviter,
        Applicant = ListColumn::Applicant,
        Telephone = ListColumn::Telephone,
        Interviewer = ListColumn::Interviewer,
        Arrived = ListColumn::Arrived,
        Remark = ListColumn::Remark,
        FollowedUp = ListColumn::FollowedUp,
        ColumnCount = ListColumn::Count
    };
    Q_ENUM(Column)
    // The roles the cells and the header answer; every other role is an empty QVariant.
    enum Role { TextRole = Qt::DisplayRole, AlignmentRole = Qt::TextAlignmentRole };
    Q_ENUM(Role)

    explicit RecordListModel(QObject *parent = nullptr);

    static QStringList designCaptions();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void clear();
    void setRows(RecordRows rows);
    // The rows shown: the same object across clear and setRows, unless a worker held them then.
    const RecordRows &rows() const { return *m_rows; }
    // The same rows, for a worker that applies changes to them while they are shown: the model never
    // changes rows a worker holds, it takes new ones in their place.
    std::shared_ptr<const RecordRows> sharedRows() const { return m_rows; }

    // The text a cell shows; empty outside the rows.
    QString cellText(int row, int column) const;
    // The record of a row as the list shows it: its id, the version it was read at, the date in
    // the list's form and the texts. Outside the rows a record with id 0, which names none.
    Record recordAt(int row) const;

    QStringList captions() const { return m_captions; }
    void setCaptions(const QStringList &captions);

private:
    // Puts rows in the place of those shown and gives back those it can let go.
    RecordRows replace(RecordRows rows);

    std::shared_ptr<RecordRows> m_rows;
    QStringList m_captions;
};
