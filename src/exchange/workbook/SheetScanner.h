#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Reads the rows of a worksheet part at the speed of memory: a sheet of a million rows is some
// seven hundred megabytes of XML, which a general XML reader takes a quarter of a minute over. It
// knows the little that sheets use (elements, attributes, the five named entities and character
// references, CDATA, comments) and says so when it meets anything else (a document type, a text
// that is not UTF-8), so that the caller reads that part with a general XML reader instead.
class SheetScanner {
public:
    enum class Result { Ok, Stopped, NotUnderstood, Damaged };
    // The kinds of cell value, by the cell's t attribute.
    enum class Kind { Number, Shared, Inline, String, Boolean, Error, Date };

    // column: from the cell's reference, -1 without one. value: the cell's <v> text, or its
    // inline string (the <t> texts joined, phonetic guides left out).
    using CellHandler = std::function<void(int column, Kind kind, int style, const QString &value)>;
    struct Handler {
        CellHandler cell;
        // The end of the row of that number (0 where the row has no r); false ends the reading.
        std::function<bool(int row)> rowEnd;
        // When set, each row is handed over unread in place of cell and rowEnd: its number and the
        // XML between its start and end tags (valid during the call), for readRow to read later,
        // on any thread. false ends the reading.
        std::function<bool(int row, QByteArrayView content)> row;
    };

    explicit SheetScanner(QIODevice &part);
    Result read(const Handler &handler);
    // The cells of a row's content, handed to cell one by one: Ok, or Damaged.
    static Result readRow(QByteArrayView row, const CellHandler &cell);

private:
    struct Tag;

    bool fill();
    bool nextTag(Tag &tag, QByteArrayView &text);

    QIODevice &m_part;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_end = false;
    bool m_understood = true;
};
