#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// The XML of a worksheet's rows in the forms libxlsxwriter writes them in its constant-memory
// mode: a text as an inline string, escaped as it escapes it (&, <, >; control characters as
// _xHHHH_; xml:space="preserve" for a text that begins or ends with a space, tab or line break),
// a number as its value, each cell with its reference and style index.
namespace SheetXml {

// "A", "B", ... "Z", "AA" for the columns 0, 1, ... 25, 26.
void appendColumnName(QByteArray &out, int column);
// row: the sheet's row number, the first is 1.
void appendTextCell(QByteArray &out, int column, int row, int style, QByteArrayView utf8);
void appendNumberCell(QByteArray &out, int column, int row, int style, double value);
// height: in points, 0 for the sheet's own.
void appendRowStart(QByteArray &out, int row, double height);
inline void appendRowEnd(QByteArray &out) { out.append("</row>"); }

// A sheet libxlsxwriter wrote, cut where rows go in: up to and with its first row (the header),
// the rows after it, and from the end of its rows on.
struct Cut {
    QByteArrayView head;
    QByteArrayView rows;
    QByteArrayView tail;
    bool ok = false;
};
Cut cut(QByteArrayView sheet);
// The style index of each of the first `columns` cells of the rows (by their references); -1
// where none of them has a cell in that column.
std::vector<int> styles(QByteArrayView rows, int columns);

} // namespace SheetXml
