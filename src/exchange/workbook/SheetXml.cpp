/*
 * Writes rows and cells as worksheet XML onto the end of a byte array, and takes the XML of an
 * existing sheet apart. A row is opened by appendRowStart and filled by the cell functions, which
 * share appendCellStart; closing it is left to the caller. In the other direction, cut() splits a
 * sheet around its rows and styles() reads the style of each column from such rows. Columns count
 * from 0, while row numbers are written as given.
 */
#include "SheetXml.h"

#include <cstdio>
#include <cstdlib>

namespace {

// What a byte of a text takes in the XML: 0 as it stands, 1 escaped as an entity, 2 as _xHHHH_.
struct Classes {
    // Bytes from 0x80 up stay 0, so UTF-8 sequences pass through whole.
    unsigned char of[256] {};
    Classes()
    {
        for (int c = 0; c < 0x20; ++c)
            of[c] = 2;
        of[int('\t')] = 0;
        of[int('\n')] = 0;
        of[int('&')] = 1;
        of[int('<')] = 1;
        of[int('>')] = 1;
    }
};
const Classes classes;

void appendNumber(QByteArray &out, qint64 n)
{
    // Filled from the end; the longest number takes 20 characters with its sign.
    char digits[24];
    int i = sizeof digits;
    const bool negative = n < 0;
    // Adding 1 before negating keeps the smallest qint64 from overflowing: -5 gives 4, then 5.
    quint64 u = negative ? quint64(-(n + 1)) + 1 : quint64(n);
    do {
        digits[--i] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        digits[--i] = '-';
    out.append(digits + i, qsizetype(sizeof digits) - i);
}

// A number as libxlsxwriter writes it: whole numbers as their digits, others with 16 digits.
void appendValue(QByteArray &out, double value)
{
    if (value == double(qint64(value)) && value > -1e15 && value < 1e15) {
        appendNumber(out, qint64(value));
        return;
    }
    // 16 digits hide rounding noise: 0.1 + 0.2 is written as 0.3.
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%.16G", value);
    out.append(text, n);
}

// Leaves the tag open for further attributes: column 1, row 3, style 2 give <c r="B3" s="2". Style
// 0 is the default and is left out.
void appendCellStart(QByteArray &out, int column, int row, int style)
{
    out.append("<c r=\"");
    SheetXml::appendColumnName(out, column);
    appendNumber(out, row);
    if (style > 0) {
        out.append("\" s=\"");
        appendNumber(out, style);
    }
    out.append('"');
}

// CR is not listed, as it is written as _x000D_.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

}

namespace SheetXml {

void appendColumnName(QByteArray &out, int column)
{
    char letters[8];
    int i = sizeof letters;
    // There is no zero digit, hence the c - 1: column 27 starts as 28, giving B, then 1, giving A:
    // "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters[--i] = char('A' + (c - 1) % 26);
    out.append(letters + i, qsizetype(sizeof letters) - i);
}

void appendTextCell(QByteArray &out, int column, int row, int style, QByteArrayView utf8)
{
    appendCellStart(out, column, row, style);
    out.append(" t=\"inlineStr\"><is>");
    // Without this attribute a reader may drop blanks at the ends.
    if (!utf8.isEmpty() && (isBlank(utf8.front()) || isBlank(utf8.back())))
        out.append("<t xml:space=\"preserve\">");
    else
        out.append("<t>");
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype size = utf8.size();
    qsizetype plain = 0; // the start of the bytes not yet appended
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char kind = classes.of[p[i]];
        if (kind == 0)
            continue;
        // Plain bytes are copied in runs, each just before the byte that needs escaping.
        out.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        if (kind == 1) {
            out.append(p[i] == '&' ? "&amp;" : p[i] == '<' ? "&lt;" : "&gt;");
        } else {
            char code[8];
            // 7 characters and the closing null fill the array exactly.
            std::snprintf(code, sizeof code, "_x%04X_", unsigned(p[i]));
            out.append(code, 7);
        }
    }
    out.append(utf8.data() + plain, size - plain);
    out.append("</t></is></c>");
}

void appendNumberCell(QByteArray &out, int column, int row, int style, double value)
{
    appendCellStart(out, column, row, style);
    out.append("><v>");
    appendValue(out, value);
    out.append("</v></c>");
}

void appendRowStart(QByteArray &out, int row, double height)
{
    out.append("<row r=\"");
    appendNumber(out, row);
    // The quote left open by one piece is closed by the next: row 5 with height 20 gives r="5"
    // ht="20" customHeight="1".
    if (height > 0) {
        out.append("\" ht=\"");
        appendValue(out, height);
        out.append("\" customHeight=\"1");
    }
    out.append("\">");
}

// The pieces are views into sheet, which must outlive them. The head includes the first row.
Cut cut(QByteArrayView sheet)
{
    Cut result;
    const qsizetype headEnd = sheet.indexOf(QByteArrayView("</row>"));
    const qsizetype tail = sheet.indexOf(QByteArrayView("</sheetData>"));
    if (headEnd < 0 || tail < headEnd)
        return result;
    const qsizetype rows = headEnd + 6;
    result.head = sheet.first(rows);
    result.rows = sheet.sliced(rows, tail - rows);
    result.tail = sheet.sliced(tail);
    result.ok = true;
    return result;
}

// Per column: -1 without a cell, 0 for a cell without s. Where several rows have the column, the
// last one counts.
std::vector<int> styles(QByteArrayView rows, int columns)
{
    std::vector<int> result(size_t(columns), -1);
    // The blank after c keeps cols and other longer names out.
    for (qsizetype at = rows.indexOf(QByteArrayView("<c ")); at >= 0; at = rows.indexOf(QByteArrayView("<c "), at + 3)) {
        const qsizetype end = rows.indexOf('>', at);
        if (end < 0)
            break;
        const QByteArrayView tag = rows.sliced(at, end - at);
        const qsizetype r = tag.indexOf(QByteArrayView(" r=\""));
        if (r < 0)
            continue;
        int column = 0;
        for (qsizetype i = r + 4; i < tag.size() && tag[i] >= 'A' && tag[i] <= 'Z'; ++i)
            column = column * 26 + (tag[i] - 'A' + 1);
        --column;
        if (column < 0 || column >= columns)
            continue;
        const qsizetype s = tag.indexOf(QByteArrayView(" s=\""));
        // atoi stops at the closing quote.
        result[size_t(column)] = s < 0 ? 0 : std::atoi(tag.sliced(s + 4).toByteArray().constData());
    }
    return result;
}

} // namespace SheetXml
