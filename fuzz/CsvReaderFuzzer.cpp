// Import files of any bytes: the reader always ends, stays inside the bytes and moves forward on
// every record, and going back to a record start reads the same records again. Fields built from
// the bytes and written as export lines read back as the same eleven fields.
#include "CsvFormat.h"
#include "FuzzCheck.h"

#include <QHashFunctions>
#include <QList>

#include <cstdint>

namespace {

size_t digest(const CsvFormat::Record &record)
{
    size_t seed = qHash(record.hasComma);
    for (const QByteArray &field : record.fields)
        seed = qHashMulti(seed, field);
    return seed;
}

void readAnyBytes(const QByteArray &bytes)
{
    CsvFormat::isExportFile(bytes);
    CsvFormat::Reader reader(bytes);
    CsvFormat::FieldDecoder decoder;
    std::vector<size_t> digests;
    std::vector<qsizetype> starts;
    qsizetype last = reader.position();
    fuzzCheck(last <= bytes.size(), "the first line is skipped within the bytes");
    qsizetype fieldBytes = 0;
    CsvFormat::Record record;
    for (;;) {
        const qsizetype start = reader.position();
        if (!reader.next(record))
            break;
        fuzzCheck(reader.position() > last && reader.position() <= bytes.size(),
            "each record moves forward and stays within the bytes");
        last = reader.position();
        fuzzCheck(!record.fields.empty(), "a record has a field");
        fuzzCheck(record.hasComma == (record.fields.size() > 1), "a separating comma makes two fields or more");
        for (const QByteArray &field : record.fields) {
            fieldBytes += field.size();
            decoder.decode(field);
        }
        starts.push_back(start);
        digests.push_back(digest(record));
    }
    fuzzCheck(reader.position() == bytes.size(), "the reader ends at the end of the bytes");
    fuzzCheck(fieldBytes <= bytes.size(), "the fields are never longer than the bytes");

    // The import goes back to a batch's first line when SQLite undid the batch.
    if (digests.empty())
        return;
    const size_t from = digests.size() / 2;
    reader.seek(starts[from]);
    for (size_t i = from; i < digests.size(); ++i)
        fuzzCheck(reader.next(record) && digest(record) == digests[i], "a record reads the same after a seek");
    fuzzCheck(!reader.next(record), "nothing follows the last record after a seek");
}

void writeAndReadBack(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // The first byte says how the rest becomes text; 0xFF bytes, which neither GBK nor UTF-8 use,
    // separate the fields.
    const bool fromUtf8 = bytes[0] & 1;
    const QList<QByteArray> pieces = bytes.mid(1).split('\xFF');
    QStringDecoder gbk("GB18030", QStringConverter::Flag::Stateless);
    QString fields[CsvFormat::FieldCount];
    for (int i = 0; i < CsvFormat::FieldCount && i < pieces.size(); ++i)
        fields[i] = fromUtf8 ? QString::fromUtf8(pieces[i]) : gbk.decode(pieces[i]);

    QByteArray file = CsvFormat::headerLine();
    CsvFormat::LineWriter writer;
    writer.append(fields, file);
    writer.append(fields, file);
    fuzzCheck(CsvFormat::isExportFile(file), "a written file is an export file");

    CsvFormat::Reader reader(file);
    CsvFormat::FieldDecoder decoder;
    CsvFormat::Record record;
    for (int line = 0; line < 2; ++line) {
        fuzzCheck(reader.next(record), "a written line is read");
        fuzzCheck(record.hasComma && record.fields.size() == size_t(CsvFormat::FieldCount),
            "a written line reads as eleven fields");
        for (int i = 0; i < CsvFormat::FieldCount; ++i)
            fuzzCheck(decoder.decode(record.fields[size_t(i)]) == fields[i], "a written field reads back the same");
    }
    fuzzCheck(!reader.next(record), "nothing follows the written lines");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAnyBytes(bytes);
    writeAndReadBack(bytes);
    return 0;
}
