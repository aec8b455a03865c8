/*
 * Finds the rows and cells of a worksheet part by searching its bytes, without building a tree.
 * read() goes on to the sheetData element, then gathers one whole row at a time in m_buffer, which
 * fill() tops up from the device. The row's content goes either to the caller's row handler as it
 * is, or through readRow(), which hands over the cells one by one before rowEnd is called. Tags,
 * names and attributes are views into these bytes, not copies, and fill() moves the bytes under
 * them: a view into m_buffer must be used up before the next call that may fill.
 */
#include "SheetScanner.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// Bytes asked of the device at a time, 1 MiB; a row longer than that makes the buffer grow by
// further chunks.
constexpr qint64 chunk = 1 << 20;

// The part of a view from pos, of at most length bytes (all the rest when negative).
QByteArrayView sub(QByteArrayView view, qsizetype pos, qsizetype length = -1)
{
    // Both ends are held inside the view, so a caller may ask past its end: from 5 bytes, position
    // 3 with length 9 gives the last 2, and position 7 gives an empty view.
    pos = std::clamp<qsizetype>(pos, 0, view.size());
    const qsizetype rest = view.size() - pos;
    return view.sliced(pos, length < 0 || length > rest ? rest : length);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A name without its namespace prefix: "x:row" is "row".
QByteArrayView localName(QByteArrayView name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == ':')
            return name.sliced(i + 1);
    }
    return name;
}

// Appends the UTF-8 form of a character reference's code point.
bool appendCodePoint(QByteArray &out, uint code)
{
    // XML allows neither U+0000 nor the surrogate halves as characters, and Unicode ends at
    // 0x10FFFF; a reference to one of these makes the whole text fail.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    char bytes[4];
    int n = 0;
    if (code < 0x80) {
        bytes[n++] = char(code);
    } else if (code < 0x800) {
        bytes[n++] = char(0xC0 | (code >> 6));
        bytes[n++] = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Each following byte carries six bits: 0x4E2D gives 0xE4 (from its top 4 bits), 0xB8 (the
        // middle 6) and 0xAD (the last 6).
        bytes[n++] = char(0xE0 | (code >> 12));
        bytes[n++] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (code >> 18));
        bytes[n++] = char(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (code & 0x3F));
    }
    out.append(bytes, n);
    return true;
}

// Character data as an XML reader hands it: entities and character references resolved, line ends
// read as LF (a CR written as &#13; stays).
bool appendText(QByteArray &out, QByteArrayView text)
{
    // Most texts hold neither: they go as they are.
    if (!std::memchr(text.data(), '&', size_t(text.size())) && !std::memchr(text.data(), '\r', size_t(text.size()))) {
        out.append(text);
        return true;
    }
    // When a reference turns out bad, the characters before it are already in out; readRow gives
    // up the whole row then.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // CR LF becomes one LF, and so does a CR alone.
        if (c == '\r') {
            out.append('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '&') {
            const qsizetype end = text.indexOf(';', i);
            if (end < 0)
                return false;
            const QByteArrayView entity = sub(text, i + 1, end - i - 1);
            if (entity == "lt")
                out.append('<');
            else if (entity == "gt")
                out.append('>');
            else if (entity == "amp")
                out.append('&');
            else if (entity == "quot")
                out.append('"');
            else if (entity == "apos")
                out.append('\'');
            else if (entity.startsWith('#')) {
                bool ok = false;
                // "#x41" is read as 41 in base 16 and "#65" as 65 in base 10, both 'A'. ok is
                // false when there are no digits, a stray character or a number beyond 32 bits.
                const uint code = entity.startsWith("#x") ? sub(entity, 2).toByteArray().toUInt(&ok, 16)
                                                          : sub(entity, 1).toByteArray().toUInt(&ok, 10);
                if (!ok || !appendCodePoint(out, code))
                    return false;
            } else {
                // Other names would need a document type to declare them, and nextTag does not
                // accept one.
                return false;
            }
            // The loop's own ++i then steps past the ';'.
            i = end;
        } else {
            out.append(c);
        }
    }
    return true;
}

// A column's index from a cell reference such as "B12"; -1 when it starts with no letter.
int columnOf(QByteArrayView reference)
{
    // Letters count in base 26 with A as 1, not 0: "AA" is 1 * 26 + 1 = 27, so index 26. The row's
    // digits end the loop.
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
        // Stops a long run of letters before the int overflows: a value at the limit grows to some
        // 27 million at the next letter.
        if (column > (1 << 20))
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

// The number that the digits give, or -1 for an empty text, a sign or other character, or too many
// digits. The limit is checked before the multiplication: 100000000 may still take one more digit,
// giving 1000000009 at most, which fits an int.
int toInt(QByteArrayView digits)
{
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || value > 100000000)
            return -1;
        value = value * 10 + (c - '0');
    }
    return digits.isEmpty() ? -1 : value;
}

}

// One tag: its kind, local name and the text of its attributes.
struct SheetScanner::Tag {
    // Other is a processing instruction and, in readRow, also a comment or a CDATA section.
    enum Kind { Start, End, Empty, Other } kind = Other;
    QByteArrayView name;
    // The name with its prefix, as in "x:row"; read() needs it to spell the row's end tag.
    QByteArrayView qualified;
    // The raw text after the name: entities inside the values are not resolved.
    QByteArrayView attributes;

    // The values of three attributes by their local names; empty where one is not there.
    void attributes3(QByteArrayView a, QByteArrayView &va, QByteArrayView b, QByteArrayView &vb, QByteArrayView c,
        QByteArrayView &vc) const
    {
        // One walk fills all three, where attribute() would walk the text again for each. A name
        // that is not found leaves its view untouched, so the caller passes empty ones. Broken
        // text ends the walk and keeps the values found so far.
        qsizetype i = 0;
        while (i < attributes.size()) {
            while (i < attributes.size() && isSpace(attributes[i]))
                ++i;
            const qsizetype nameStart = i;
            while (i < attributes.size() && attributes[i] != '=' && !isSpace(attributes[i]))
                ++i;
            const QByteArrayView name = localName(sub(attributes, nameStart, i - nameStart));
            // XML allows blanks around the '=', so r = "5" reads like r="5".
            while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '='))
                ++i;
            if (i >= attributes.size())
                return;
            // The value runs to the same quote character that opened it, so one in double quotes
            // may hold a single quote.
            const char quote = attributes[i];
            const qsizetype valueStart = i + 1;
            qsizetype valueEnd = valueStart;
            while (valueEnd < attributes.size() && attributes[valueEnd] != quote)
                ++valueEnd;
            if (valueEnd >= attributes.size())
                return;
            const QByteArrayView value = sub(attributes, valueStart, valueEnd - valueStart);
            if (name == a)
                va = value;
            else if (name == b)
                vb = value;
            else if (name == c)
                vc = value;
            i = valueEnd + 1;
        }
    }

    // The value of an attribute by its local name; empty when it is not there.
    QByteArrayView attribute(QByteArrayView wanted) const
    {
        // The same walk as in attributes3, but it returns at the first attribute that fits.
        qsizetype i = 0;
        while (i < attributes.size()) {
            while (i < attributes.size() && isSpace(attributes[i]))
                ++i;
            const qsizetype nameStart = i;
            while (i < attributes.size() && attributes[i] != '=' && !isSpace(attributes[i]))
                ++i;
            const QByteArrayView name = sub(attributes, nameStart, i - nameStart);
            while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '='))
                ++i;
            if (i >= attributes.size())
                break;
            const char quote = attributes[i];
            const qsizetype valueStart = i + 1;
            const qsizetype valueEnd = attributes.indexOf(quote, valueStart);
            if (valueEnd < 0)
                break;
            if (localName(name) == wanted)
                return sub(attributes, valueStart, valueEnd - valueStart);
            i = valueEnd + 1;
        }
        return {};
    }
};

SheetScanner::SheetScanner(QIODevice &part)
    : m_part(part)
{
}

// Drops the bytes before m_pos and adds up to one chunk behind the rest; false when nothing more
// came. Of the positions in the buffer only m_pos is put right, so callers must search for theirs
// again.
bool SheetScanner::fill()
{
    if (m_end)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    // The buffer is lengthened first so that the device reads straight into it, then cut back to
    // what came; a failed read gives -1 and counts as 0.
    m_buffer.resize(old + chunk);
    const qint64 got = m_part.read(m_buffer.data() + old, chunk);
    m_buffer.resize(old + std::max<qint64>(got, 0));
    // A read error ends the data just as its real end does; read() then sees the data stop before
    // the rows are closed.
    if (got <= 0)
        m_end = true;
    return got > 0;
}

// The next tag from m_pos in the buffer, and the text before it; false at the end of the data.
// Comments and processing instructions are passed over; a document type or CDATA outside a cell
// is not understood.
bool SheetScanner::nextTag(Tag &tag, QByteArrayView &text)
{
    // Nothing is taken until the whole tag is in the buffer: when bytes are missing, fill() is
    // called and the search starts again from m_pos, because open and i no longer point at the
    // same bytes.
    for (;;) {
        const qsizetype open = m_buffer.indexOf('<', m_pos);
        if (open < 0) {
            if (!fill())
                return false;
            continue;
        }
        // The whole tag: up to its '>' outside quotes.
        qsizetype i = open + 1;
        char quote = 0;
        bool complete = false;
        const bool special = i < m_buffer.size() && (m_buffer[i] == '!' || m_buffer[i] == '?');
        if (special) {
            // The characters after "<!" tell a comment from a document type, so more bytes are
            // fetched when the buffer ends close by; at the end of the data, what is there has to
            // do.
            if (m_buffer.size() - i < 8 && fill())
                continue;
            if (sub(QByteArrayView(m_buffer), i).startsWith("!--")) {
                const qsizetype end = m_buffer.indexOf("-->", i);
                if (end < 0) {
                    if (!fill())
                        return false;
                    continue;
                }
                text = sub(QByteArrayView(m_buffer), m_pos, open - m_pos);
                if (!text.trimmed().isEmpty())
                    m_understood = false;
                m_pos = end + 3;
                continue;
            }
            if (m_buffer[i] == '!') {
                m_understood = false; // a document type, or CDATA where no text belongs
                return false;
            }
        }
        // A '>' inside a quoted attribute value does not end the tag.
        for (; i < m_buffer.size(); ++i) {
            const char c = m_buffer[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                complete = true;
                break;
            }
        }
        if (!complete) {
            if (!fill())
                return false;
            continue;
        }
        // The views are taken only here, once the tag is complete, since no fill() follows before
        // the return.
        text = sub(QByteArrayView(m_buffer), m_pos, open - m_pos);
        const QByteArrayView whole = sub(QByteArrayView(m_buffer), open + 1, i - open - 1);
        m_pos = i + 1;
        if (special) {
            tag.kind = Tag::Other;
            return true;
        }
        // Takes the tag apart: /x:row is an End named row, while c r="A1"/ is an Empty named c,
        // with r="A1" left as its attributes.
        QByteArrayView body = whole;
        tag.kind = Tag::Start;
        if (body.startsWith('/')) {
            tag.kind = Tag::End;
            body = sub(body, 1);
        } else if (body.endsWith('/')) {
            tag.kind = Tag::Empty;
            body = body.chopped(1);
        }
        qsizetype n = 0;
        while (n < body.size() && !isSpace(body[n]))
            ++n;
        tag.qualified = body.first(n);
        tag.name = localName(tag.qualified);
        tag.attributes = sub(body, n);
        return true;
    }
}

// Tags up to sheetData are passed over; inside it, rows are expected. With handler.row set, the
// other two handlers are not called; without it rowEnd must be set, since an empty std::function
// throws when called. The position is not reset, so a scanner reads its part once.
SheetScanner::Result SheetScanner::read(const Handler &handler)
{
    // The result is not needed: with an empty part, nextTag finds nothing and the part is reported
    // as Damaged.
    fill();
    // A part in UTF-16 begins with its byte-order mark.
    if (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF"))
        return Result::NotUnderstood;
    Tag tag;
    QByteArrayView text;
    // The name cut out of this is empty, so the first row replaces it; later rows of the same name
    // use the string again.
    QByteArray end = "</>";
    // Up to the rows.
    for (;;) {
        if (!nextTag(tag, text))
            return m_understood ? Result::Damaged : Result::NotUnderstood;
        if (tag.name == "sheetData" && tag.kind == Tag::Empty)
            return Result::Ok;
        if (tag.name == "sheetData" && tag.kind == Tag::Start)
            break;
    }
    for (;;) {
        if (!nextTag(tag, text))
            return m_understood ? Result::Damaged : Result::NotUnderstood;
        if (!text.trimmed().isEmpty())
            return Result::NotUnderstood;
        // Reading ends here: what follows the rows in the part is left unread.
        if (tag.name == "sheetData" && tag.kind == Tag::End)
            return Result::Ok;
        if (tag.name != "row" || tag.kind == Tag::End || tag.kind == Tag::Other)
            return Result::NotUnderstood;
        // toInt gives -1 for a missing or unreadable r, which the handlers get as 0.
        const int number = std::max(0, toInt(tag.attribute("r")));
        if (tag.kind == Tag::Empty) {
            // An empty row is still reported: handler.row gets no content, or rowEnd is called
            // with no cells before it.
            if (!(handler.row ? handler.row(number, {}) : handler.rowEnd(number)))
                return Result::Stopped;
            continue;
        }
        // The row's end tag, with the same prefix as its start.
        if (tag.qualified != QByteArrayView(end).sliced(2).chopped(1))
            end = "</" + tag.qualified.toByteArray() + '>';
        qsizetype close = -1;
        // Gathers the whole row. Each search starts at m_pos again because fill() has moved the
        // row to the front of the buffer. The tag's views may be stale from here on; number and
        // end were taken from them before.
        while ((close = m_buffer.indexOf(end, m_pos)) < 0) {
            if (!fill())
                return Result::Damaged;
        }
        const QByteArrayView content = sub(QByteArrayView(m_buffer), m_pos, close - m_pos);
        m_pos = close + end.size();
        if (handler.row) {
            if (!handler.row(number, content))
                return Result::Stopped;
            continue;
        }
        // Cells handed over before a damaged one have already reached the caller.
        const Result row = readRow(content, handler.cell);
        if (row != Result::Ok)
            return row;
        if (!handler.rowEnd(number))
            return Result::Stopped;
    }
}

// Works on the row's bytes alone and touches no member, so several rows can be read at once on
// different threads, provided that their bytes outlive the calls and that cell may be called
// there. As the whole row is in memory, nothing is refilled and the views stay valid throughout.
SheetScanner::Result SheetScanner::readRow(QByteArrayView row, const CellHandler &cell)
{
    // One cursor for the row: next, readText and skip all move it, so each goes on where the last
    // one stopped.
    qsizetype i = 0;
    QByteArray value;
    QString decoded;
    // The next tag in the row from i, the text before it in text.
    const auto next = [&](Tag &tag, QByteArrayView &text) -> bool {
        const qsizetype open = row.indexOf('<', i);
        if (open < 0)
            return false;
        if (open + 1 < row.size() && row[open + 1] == '!') {
            if (sub(row, open).startsWith("<![CDATA[")) {
                // A CDATA section may hold '<' and '>' as they are, so its end is found by "]]>"
                // and not by the tag scan below.
                const qsizetype end = row.indexOf("]]>", open);
                if (end < 0)
                    return false;
                text = sub(row, i, end + 3 - i); // the caller reads CDATA as it is
                i = end + 3;
                tag.kind = Tag::Other;
                tag.name = "![CDATA[";
                return true;
            }
            if (sub(row, open).startsWith("<!--")) {
                const qsizetype end = row.indexOf("-->", open);
                if (end < 0)
                    return false;
                text = sub(row, i, open - i);
                i = end + 3;
                tag.kind = Tag::Other;
                tag.name = "!--";
                return true;
            }
        }
        qsizetype k = open + 1;
        char quote = 0;
        for (; k < row.size(); ++k) {
            const char c = row[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (k >= row.size())
            return false;
        text = sub(row, i, open - i);
        QByteArrayView body = sub(row, open + 1, k - open - 1);
        i = k + 1;
        tag.kind = Tag::Start;
        if (body.startsWith('/')) {
            tag.kind = Tag::End;
            body = sub(body, 1);
        } else if (body.endsWith('/')) {
            tag.kind = Tag::Empty;
            body = body.chopped(1);
        } else if (body.startsWith('?')) {
            tag.kind = Tag::Other;
        }
        qsizetype n = 0;
        while (n < body.size() && !isSpace(body[n]))
            ++n;
        tag.qualified = body.first(n);
        tag.name = localName(tag.qualified);
        tag.attributes = sub(body, n);
        return true;
    };
    // Text up to the end tag of the element just opened: its character data and CDATA.
    const auto readText = [&](QByteArrayView name, QByteArray &out) -> bool {
        Tag tag;
        QByteArrayView text;
        while (next(tag, text)) {
            if (tag.name == "![CDATA[") {
                // The text before the section is decoded; the section is copied unchanged, without
                // its 9 opening and 3 closing characters.
                const qsizetype cdata = text.indexOf("<![CDATA[");
                if (!appendText(out, text.first(cdata)))
                    return false;
                out.append(sub(text, cdata + 9).chopped(3));
                continue;
            }
            if (!appendText(out, text))
                return false;
            if (tag.kind == Tag::End && tag.name == name)
                return true;
            // Comments and processing instructions may stand within the text, but another element
            // there makes the read fail.
            if (tag.kind != Tag::Other)
                return false;
        }
        return false;
    };
    // Passes over an element's content up to its end tag.
    const auto skip = [&](QByteArrayView name) -> bool {
        Tag tag;
        QByteArrayView text;
        // Counts the open elements of this name, so that an inner one does not end the skip early.
        int depth = 1;
        while (next(tag, text)) {
            if (tag.name != name)
                continue;
            if (tag.kind == Tag::Start)
                ++depth;
            else if (tag.kind == Tag::End && --depth == 0)
                return true;
        }
        return false;
    };

    Tag tag;
    QByteArrayView text;
    while (next(tag, text)) {
        // Whatever else lies between the cells is passed over, not refused.
        if (tag.name != "c" || (tag.kind != Tag::Start && tag.kind != Tag::Empty))
            continue;
        // The cell's r, t and s in one pass over its attributes.
        QByteArrayView reference;
        QByteArrayView type;
        QByteArrayView styleText;
        tag.attributes3("r", reference, "t", type, "s", styleText);
        // Column and style are each -1 when their attribute is missing or unreadable, and are
        // handed on like that.
        const int column = columnOf(reference);
        const int style = toInt(styleText);
        // Number stays for a cell without t, for "n" and for types not listed below.
        Kind kind = Kind::Number;
        if (type == "s")
            kind = Kind::Shared;
        else if (type == "inlineStr")
            kind = Kind::Inline;
        else if (type == "str")
            kind = Kind::String;
        else if (type == "b")
            kind = Kind::Boolean;
        else if (type == "e")
            kind = Kind::Error;
        else if (type == "d")
            kind = Kind::Date;
        // Emptied for each cell, so that one without content does not get its neighbour's value;
        // it is still handed over, with its style.
        value.resize(0);
        if (tag.kind == Tag::Start) {
            Tag inner;
            bool closed = false;
            // Start tags without a branch here, such as is and r, are simply entered. That is how
            // the t elements of rich text are met: runs "ab" and "cd" join as "abcd".
            while (!closed && next(inner, text)) {
                if (inner.kind == Tag::End && inner.name == "c") {
                    closed = true;
                } else if (inner.kind == Tag::Start && inner.name == "v") {
                    // v replaces what was gathered so far, while t below adds to it.
                    value.resize(0);
                    if (!readText("v", value))
                        return Result::Damaged;
                } else if (inner.kind == Tag::Start && inner.name == "t") {
                    if (!readText("t", value))
                        return Result::Damaged;
                } else if (inner.kind == Tag::Start && (inner.name == "f" || inner.name == "rPh")) {
                    // A formula's text is not the cell's value, and rPh holds a t of its own that
                    // would otherwise be joined to the text.
                    if (!skip(inner.name))
                        return Result::Damaged;
                }
            }
            // The row's bytes ran out before the cell's end tag.
            if (!closed)
                return Result::Damaged;
        }
        decoded = QString::fromUtf8(value);
        cell(column, kind, style, decoded);
    }
    return Result::Ok;
}
