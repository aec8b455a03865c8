/*
 * Turns fields into comma-separated GB18030 lines ended by CR LF, and reads such lines back as
 * bytes that are decoded separately. LineWriter encodes each field, sets the commas by counting
 * columns and leaves quoting to the free appendField; endLine must close a line before the next
 * begins. Reader skips the first line when built, then next yields one line per call until the
 * data runs out.
 */
#include "CsvFormat.h"

#include "TextCodec.h"

#include <algorithm>
#include <cstring>

namespace CsvFormat {

namespace {
const char *const gbkCodec = "GB18030";

// Length of the line end at pos: 2 for CR LF, 1 for LF alone (spreadsheet programs on Linux save
// so), 0 for anything else. A lone CR ends no line.
int lineEndAt(const char *data, qsizetype size, qsizetype pos)
{
    if (pos >= size)
        return 0;
    if (data[pos] == '\n')
        return 1;
    return pos + 1 < size && data[pos] == '\r' && data[pos + 1] == '\n' ? 2 : 0;
}

bool isLineEnd(const char *data, qsizetype size, qsizetype pos)
{
    return lineEndAt(data, size, pos) > 0;
}
}

QString headerText()
{
    QStringList captions;
    for (int c = 0; c < FieldCount; ++c)
        captions << RecordFields::exportCaption(c);
    return captions.join(QLatin1Char(','));
}

QString reasonColumn()
{
    return QStringLiteral("未导入原因");
}

QByteArray headerLine(bool reason)
{
    QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
    QByteArray line = encoder.encode(reason ? headerText() + QLatin1Char(',') + reasonColumn() : headerText());
    line.append("\r\n");
    return line;
}

LineWriter::LineWriter(Breaks breaks)
    : m_breaks(breaks)
    , m_encoder(gbkCodec, QStringConverter::Flag::Stateless)
{
}

void LineWriter::append(const QString (&fields)[FieldCount], QByteArray &out)
{
    for (const QString &field : fields)
        appendText(field, out);
    endLine(out);
}

void LineWriter::appendText(const QString &text, QByteArray &out)
{
    // GB18030 takes at most four bytes for one UTF-16 unit.
    m_bytes.resize(text.size() * 4);
    char *end = m_encoder.appendToBuffer(m_bytes.data(), text);
    m_bytes.resize(end - m_bytes.constData());
    appendField(QByteArrayView(m_bytes), out);
}

void LineWriter::appendField(QByteArrayView gbk, QByteArray &out)
{
    // The count rises here, so from this point the current field's index is m_column - 1.
    if (m_column++ > 0)
        out.append(',');
    const bool spaced = m_breaks == Breaks::AsSpaces
        && RecordFields::holdsLineBreaks(RecordFields::exportField(m_column - 1)) && gbk.contains(QByteArrayView("\r\n"));
    if (!spaced)
        return CsvFormat::appendField(gbk, out);
    QByteArray text = gbk.toByteArray();
    // With the break gone, "a", CR LF, "b" becomes "a b" and no longer needs quotes on its
    // account.
    text.replace("\r\n", " ");
    CsvFormat::appendField(text, out);
}

void LineWriter::endLine(QByteArray &out)
{
    out.append("\r\n", 2);
    m_column = 0;
}

void appendLine(const QStringList &fields, QByteArray &out)
{
    LineWriter writer;
    for (const QString &field : fields)
        writer.appendText(field, out);
    writer.endLine(out);
}

void appendField(QByteArrayView bytes, QByteArray &out)
{
    bool quote = false;
    for (const char c : bytes) {
        // Testing single bytes works on GB18030 text because the later bytes of its multi-byte
        // characters start at 0x30, above all four of these.
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(bytes);
        return;
    }
    out.append('"');
    for (const char c : bytes) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// Only a pointer into the bytes is kept, so the array must outlive the reader and stay unchanged.
Reader::Reader(const QByteArray &bytes)
    : m_data(bytes.constData())
    , m_size(bytes.size())
{
    // The first line is the header, or whatever stands there.
    while (m_pos < m_size && !isLineEnd(m_data, m_size, m_pos))
        ++m_pos;
    // At the file end there is no line end and the step of 1 would overshoot; the min holds the
    // position at m_size.
    m_pos = std::min(m_size, m_pos + std::max(1, lineEndAt(m_data, m_size, m_pos)));
}

// Tries the field as quoted first: "a""b" followed by a comma gives a"b. If the quote never
// closes, or other text follows it as in "a"b, the field is read again from its start as plain
// bytes, quotes kept. Either way m_pos stops on a comma, a line end or the file end, which next
// relies on.
void Reader::readField(QByteArray &field)
{
    field.resize(0);
    const qsizetype start = m_pos;
    if (m_pos < m_size && m_data[m_pos] == '"') {
        qsizetype p = m_pos + 1;
        while (p < m_size) {
            if (m_data[p] == '"') {
                if (p + 1 < m_size && m_data[p + 1] == '"') {
                    field.append('"');
                    p += 2;
                    continue;
                }
                break;
            }
            field.append(m_data[p]);
            ++p;
        }
        // A closing quote right before a comma, the line end or the file end makes a quoted field.
        if (p < m_size && (p + 1 == m_size || m_data[p + 1] == ',' || isLineEnd(m_data, m_size, p + 1))) {
            m_pos = p + 1;
            return;
        }
        field.resize(0);
    }
    qsizetype p = start;
    while (p < m_size && m_data[p] != ',' && !isLineEnd(m_data, m_size, p))
        ++p;
    field.append(m_data + start, p - start);
    m_pos = p;
}

bool Reader::next(Record &record)
{
    if (m_pos >= m_size)
        return false;
    size_t count = 0;
    record.hasComma = false;
    for (;;) {
        if (record.fields.size() <= count)
            record.fields.emplace_back();
        readField(record.fields[count++]);
        if (m_pos < m_size && m_data[m_pos] == ',') {
            // Another field is read even when nothing follows the comma, so "a," gives two fields,
            // the second empty. An empty line gives one empty field and leaves hasComma false.
            record.hasComma = true;
            ++m_pos;
            continue;
        }
        // The line end, or the file end.
        m_pos = std::min(m_size, m_pos + std::max(1, lineEndAt(m_data, m_size, m_pos)));
        break;
    }
    // Drops fields left over from a longer line read into the same record.
    record.fields.resize(count);
    return true;
}

bool isExportFile(const QByteArray &bytes)
{
    // The header's bytes exactly, then CR LF or LF alone, or the reason column and then the line end.
    const QByteArray header = headerLine().chopped(2);
    // What remains is the comma and the reason caption, without the line end.
    const QByteArray reason = headerLine(true).mid(header.size()).chopped(2);
    for (qsizetype at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 1)) {
        qsizetype end = at + header.size();
        if (bytes.mid(end, reason.size()) == reason)
            end += reason.size();
        if (lineEndAt(bytes.constData(), bytes.size(), end) > 0
            || lineEndAt(bytes.constData(), bytes.size(), at + header.size()) > 0)
            return true;
    }
    return false;
}

// Malformed UTF-8 gives an empty array, and so does empty input; the result alone does not tell
// them apart.
QByteArray gbkFromUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (utf8.hasError())
        return QByteArray();
    QStringEncoder encoder(gbkCodec, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

int lineNumberAt(const QByteArray &bytes, qsizetype pos)
{
    const char *data = bytes.constData();
    const qsizetype end = std::min(pos, bytes.size());
    int line = 1;
    // Quotes are not followed here: a quoted line break counts as a line of the file, as an editor
    // shows it.
    for (const char *p = data; (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - (p - data)))));) {
        ++line;
        ++p;
    }
    return line;
}

QString FieldDecoder::decode(const QByteArray &bytes)
{
    return TextCodec::fromGbk(bytes.constData(), bytes.size());
}

} // namespace CsvFormat
