#pragma once

#include "Record.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <vector>

// The bytes of an export file: GBK without byte-order mark, CR LF after every line, the header line,
// then a record's fields comma-separated, in the order of an export line (RecordFields). A field
// holding a comma, a double quote or a line break is written between double quotes with inner
// quotes doubled; every other field stands as it is, so files of ordinary records read the same by
// programs that know no quoting.
namespace CsvFormat {

constexpr int FieldCount = RecordFields::ExportCount;

// 月份,日期,星期,主体,邀约者,应聘者,电话号码,面试人,是否到岗,备注（未到岗原因）,录用跟踪: the
// captions of an export line's places.
QString headerText();
// The header line's GBK bytes with CR LF: what an import looks for to know an export file. With
// reason set, the header of a file of lines an import did not store: the column 未导入原因 follows.
QByteArray headerLine(bool reason = false);
// 未导入原因: the column after the record's fields in a file of lines an import did not store.
QString reasonColumn();

// Builds the lines of a file, a field at a time in the order of an export line, or a line at once.
// The one writer of every file in this format.
class LineWriter {
public:
    // How the field that holds line breaks (RecordFields::holdsLineBreaks, the remark) is written:
    // an export file holds each of its CR LF pairs as one space; the lines a workbook's rows become
    // for the import keep them.
    enum class Breaks { Kept, AsSpaces };
    explicit LineWriter(Breaks breaks = Breaks::Kept);

    // Appends the fields as one line with CR LF, in GBK.
    void append(const QString (&fields)[FieldCount], QByteArray &out);
    // The next field of the line under way, as its GB18030 bytes or as text.
    void appendField(QByteArrayView gbk, QByteArray &out);
    void appendText(const QString &text, QByteArray &out);
    // Ends the line under way with CR LF; the next field begins a line.
    void endLine(QByteArray &out);

private:
    Breaks m_breaks;
    int m_column = 0;
    QStringEncoder m_encoder;
    QByteArray m_bytes;
};

// Appends the fields, as many as there are, as one line with CR LF, in GBK, through a LineWriter.
void appendLine(const QStringList &fields, QByteArray &out);

// Appends one field given as GB18030 bytes, quoted when it holds a comma, a quote or a line break
// (those bytes never occur inside a GB18030 character).
void appendField(QByteArrayView bytes, QByteArray &out);

// One record of an import file: its fields, without quotes, as GBK bytes.
struct Record {
    std::vector<QByteArray> fields;
    bool hasComma = false; // the line held a comma; lines without one are skipped
};

// Reads the records of an import file after its first line, which is skipped whatever it holds.
// Lines end at CR LF or at LF alone, as spreadsheet programs save them; a lone CR belongs to its
// field. A field that opens with a double quote
// and closes with one before a comma or the line end is read as quoted (it may then hold commas,
// doubled quotes and CR LF); any other field is taken exactly as it stands.
class Reader {
public:
    explicit Reader(const QByteArray &bytes);
    bool next(Record &record);
    qsizetype position() const { return m_pos; }
    // Goes back to a position that position() gave.
    void seek(qsizetype pos) { m_pos = pos; }
    qsizetype size() const { return m_size; }

private:
    // Reads one field at m_pos into field; returns false at the end of the line.
    void readField(QByteArray &field);

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// True when the bytes hold the header line followed by CR LF or LF somewhere, or by the column
// 未导入原因 and then the line end.
bool isExportFile(const QByteArray &bytes);

// A file's bytes read as UTF-8, with or without a byte-order mark, as the GB18030 bytes of the same
// text; empty when they are not UTF-8.
QByteArray gbkFromUtf8(const QByteArray &bytes);

// The number of the file's line (the first is 1) in which pos lies, as a text editor counts them.
int lineNumberAt(const QByteArray &bytes, qsizetype pos);

// Field bytes of an import file as text.
class FieldDecoder {
public:
    QString decode(const QByteArray &bytes);
};

} // namespace CsvFormat
