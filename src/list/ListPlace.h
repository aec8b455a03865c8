#pragma once

#include <QList>
#include <QSet>
#include <QtGlobal>

class ListView;
class QItemSelectionModel;
class RecordRows;

// The user's place in the record list, kept across a reload by the records themselves rather than
// by row numbers: which records are selected and current, and which record is at the top of the
// view. Rows a save, a deletion or a colleague's change moved or took away leave the user looking
// at the same records, not at row 1.
class ListPlace {
public:
    bool isHeld() const { return m_held; }
    void forget() { *this = ListPlace(); }

    // Notes the place in view, which shows rows. A view that shows none has no place to keep and
    // leaves what is held.
    void remember(const ListView &view, const RecordRows &rows);
    // Puts the view, which now shows rows, back at the place held (if any), and forgets it. With shown set,
    // that record is current and selected alone, scrolled into sight where the order puts it now;
    // when it is not among the rows, the row now where the current one was takes its part. Rows of
    // another view or order (sameView false) keep the records selected and current, but not the
    // record at the top: the view shows the current record, or else the top of the list.
    void restore(ListView &view, const RecordRows &rows, qint64 shown = 0, bool sameView = true);

    // The record that follows the rows selected (row numbers of rows): the first one after the last
    // of them that is not selected itself, or else the nearest before them; 0 when none is left.
    static qint64 followingRecord(const RecordRows &rows, const QList<int> &selected);
    // The rows selected, in order. Qt's own selectedRows looks at every range once per row, which
    // took minutes for tens of thousands of rows picked one by one.
    static QList<int> selectedRows(const QItemSelectionModel &selection);

private:
    bool m_held = false;
    QSet<qint64> m_selected; // ids
    qint64 m_current = -1; // id
    int m_currentRow = -1;
    int m_currentColumn = 1;
    // The record at the top of the view and how far its row's top is above the view's: the list
    // keeps it there, whatever was added or removed above it meanwhile.
    qint64 m_top = -1; // id
    int m_topOffset = 0;
    int m_scroll = 0;
    bool m_atTop = false; // the view was at its top: it stays there
    int m_horizontalScroll = 0;
};
