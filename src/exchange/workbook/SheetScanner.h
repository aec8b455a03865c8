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

    struct Handler {
        // column: from the cell's reference, -1 without one. value: the cell's <v> text, or its
        // inline string (the <t> texts joined, phonetic guides left out).
        std::function<void(int column, Kind kind, int style, const QString &value)> cell;
        // The end of the row of that number (0 where the row has no r); false ends the reading.
        std::function<bool(int row)> rowEnd;
    };

    explicit SheetScanner(QIODevice &part);
    Result read(const Handler &handler);

private:
    struct Tag;

    bool fill();
    bool nextTag(Tag &tag, QByteArrayView &text);
    Result readRow(QByteArrayView row, const Handler &handler);

    QIODevice &m_part;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_end = false;
    bool m_understood = true;
};
