/*
 * Exercises the export file format in both directions: text is written as GB18030 bytes and
 * compared with literal lines, and byte strings are parsed and compared as decoded text. Small
 * helpers build the expected bytes and drive the writer and the reader, so the test slots hold
 * little more than inputs and results. Expected lines are padded to the current field count, which
 * lets the literals stay at eleven fields when more are added. Qt Test calls a slot ending in
 * _data first, then runs the slot of the same name once for each row of its table.
 */
#include "CsvFormat.h"

#include <QtTest>

namespace {
QByteArray gbk(const QString &text)
{
    // GB18030 extends GBK: GBK characters keep their two bytes, and characters outside it, such as
    // emoji, can still be encoded.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The designed record's eleven fields, followed by as many empty ones as fields were added to it.
QStringList padded(QStringList fields)
{
    // A list that already has FieldCount entries or more comes back unchanged, and an empty list
    // becomes a full record of empty fields.
    while (fields.size() < CsvFormat::FieldCount)
        fields << QString();
    return fields;
}

// The GBK bytes of a line of the designed eleven fields, with a comma for each field added to them.
QByteArray gbkLine(const QString &text)
{
    // The text must end in CR LF, because the last two characters are cut off unseen and put back
    // after the commas. With a FieldCount of 13, "a b,\r\n" becomes "a b,,,\r\n"; with 11 nothing
    // is inserted.
    return gbk(text.chopped(2) + QString(CsvFormat::FieldCount - 11, QLatin1Char(',')) + QStringLiteral("\r\n"));
}

// Writes one record with a default LineWriter. QStringList::value gives an empty string past the
// end, so callers may pass just the eleven designed fields; entries beyond FieldCount are dropped.
QByteArray line(const QStringList &fields)
{
    QString array[CsvFormat::FieldCount];
    for (int i = 0; i < CsvFormat::FieldCount; ++i)
        array[i] = fields.value(i);
    QByteArray out;
    CsvFormat::LineWriter writer;
    writer.append(array, out);
    return out;
}

// The records an import reads after the first line, fields joined by '|' as text.
QStringList readAll(const QByteArray &bytes)
{
    CsvFormat::Reader reader(bytes);
    CsvFormat::FieldDecoder decoder;
    CsvFormat::Record record;
    QStringList result;
    while (reader.next(record)) {
        QStringList fields;
        for (const QByteArray &f : record.fields)
            fields << decoder.decode(f);
        // The prefix makes hasComma visible in the compared text: a blank line shows as "(no
        // comma)" alone. A '|' inside a field would look like a field boundary, so the test data
        // has none.
        result << (record.hasComma ? QString() : QStringLiteral("(no comma)")) + fields.join(QLatin1Char('|'));
    }
    return result;
}
}

class CsvFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerLineIsTheGbkBytesWithCrLf()
    {
        // The 86 bytes are 38 characters of two bytes each plus ten commas.
        const QByteArray header = CsvFormat::headerLine();
        // The designed eleven names take 86 bytes; a field added to the record adds its caption.
        QCOMPARE(header.left(86),
            gbk(QStringLiteral("月份,日期,星期,主体,邀约者,应聘者,电话号码,面试人,是否到岗,备注（未到岗原因）,录用跟踪")));
#ifndef RECRUITMENT_PROBE_FIELD
        // 86 bytes of names plus CR LF. The exact size is checked only in builds without the
        // macro; the other checks here hold for any number of fields.
        QCOMPARE(header.size(), 88);
#endif
        QVERIFY(header.endsWith("\r\n"));
        // The full-width parentheses of the tenth name.
        QVERIFY(header.contains("\xA3\xA8"));
        QVERIFY(header.contains("\xA3\xA9"));
        // This also requires that no caption contains a comma itself.
        QCOMPARE(header.count(','), CsvFormat::FieldCount - 1);
    }

    void writesFields_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("expected");
        // The rows below change one field each in a copy of this record, so a failing row points
        // to a single quoting rule. The indexes used are positions in this list.
        const QStringList plain { QStringLiteral("3月份"), QStringLiteral("2015-03-07"), QStringLiteral("周六"),
            QStringLiteral("远帆"), QStringLiteral("小李"), QStringLiteral("张三"), QStringLiteral("13800000001"),
            QStringLiteral("刘经理"), QStringLiteral("是"), QStringLiteral("a b"), QString() };
        QTest::newRow("ordinary record, empty last field")
            << plain << gbkLine(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,13800000001,刘经理,是,a b,\r\n"));
        QStringList comma = plain;
        comma[3] = QStringLiteral("远帆,分公司");
        QTest::newRow("comma is quoted") << comma
                                         << gbkLine(QStringLiteral("3月份,2015-03-07,周六,\"远帆,分公司\",小李,张三,"
                                                               "13800000001,刘经理,是,a b,\r\n"));
        QStringList quote = plain;
        // The whole field is put in quotes and each inner quote is doubled, so 张"三" ends in three
        // quotes: two for the inner one and one that closes the field.
        quote[5] = QStringLiteral("张\"三\"");
        QTest::newRow("quote is doubled") << quote
                                          << gbkLine(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,\"张\"\"三\"\"\","
                                                                "13800000001,刘经理,是,a b,\r\n"));
        QStringList lineBreak = plain;
        // Neither break is a CR LF pair, yet either could be taken for a line end by some reader,
        // so the field must be quoted with its breaks unchanged.
        lineBreak[9] = QStringLiteral("a\nb\rc");
        QTest::newRow("lone line breaks are quoted")
            << lineBreak
            << gbkLine(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,13800000001,刘经理,是,\"a\nb\rc\",\r\n"));
        QStringList marker = plain;
        marker[4] = QStringLiteral("a<!mochuan!>b");
        QTest::newRow("marker text stays")
            << marker
            << gbkLine(QStringLiteral("3月份,2015-03-07,周六,远帆,a<!mochuan!>b,张三,13800000001,刘经理,是,a b,\r\n"));
    }

    void writesFields()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, expected);
        QCOMPARE(line(fields), expected);
    }

    void remarkLineBreaksBecomeSpaces()
    {
        // An export file holds each CR LF pair of the remark, and of no other field, as a space; the
        // lines a workbook's rows become keep them.
        QStringList fields = padded({});
        // Columns are looked up through exportColumn, so the test doesn't depend on where the
        // remark and the entity stand in the line.
        fields[RecordFields::exportColumn(RecordFields::Remark)] = QStringLiteral("a\r\nb\r\n\r\nc\nd");
        fields[RecordFields::exportColumn(RecordFields::Entity)] = QStringLiteral("x\r\ny");
        QString array[CsvFormat::FieldCount];
        // The copy isn't bounded by the array, so it relies on padded returning exactly FieldCount
        // entries.
        std::copy(fields.cbegin(), fields.cend(), array);
        // A header goes first because readAll drops the first line whatever it holds.
        QByteArray spaced = CsvFormat::headerLine();
        CsvFormat::LineWriter(CsvFormat::LineWriter::Breaks::AsSpaces).append(array, spaced);
        QByteArray kept = CsvFormat::headerLine();
        CsvFormat::LineWriter().append(array, kept);
        QCOMPARE(readAll(kept), QStringList { fields.join(QLatin1Char('|')) });
        // Each of the three CR LF pairs gives one space, so the two in a row after b give two,
        // while the lone LF before d stays. The entity still expects its CR LF.
        fields[RecordFields::exportColumn(RecordFields::Remark)] = QStringLiteral("a b  c\nd");
        QCOMPARE(readAll(spaced), QStringList { fields.join(QLatin1Char('|')) });
    }

    void readsRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("records");
        const QByteArray header = CsvFormat::headerLine();
        QTest::newRow("header alone") << header << QStringList();
        QTest::newRow("plain fields") << header + gbk(QStringLiteral("a,张三,,d\r\n"))
                                      << QStringList { QStringLiteral("a|张三||d") };
        QTest::newRow("last line without CR LF")
            << header + "a,b\r\nc,d" << QStringList { QStringLiteral("a|b"), QStringLiteral("c|d") };
        QTest::newRow("first line skipped whatever it holds")
            << QByteArray("x,y\r\na,b\r\n") << QStringList { QStringLiteral("a|b") };
        // The quoted empty field at the end reads as an empty fourth field, hence the trailing
        // '|'.
        QTest::newRow("quoted comma, quote and CR LF")
            << header + gbk(QStringLiteral("\"远帆,分\",\"张\"\"三\"\"\",\"a\r\nb\",\"\"\r\n"))
            << QStringList { QStringLiteral("远帆,分|张\"三\"|a\r\nb|") };
        // Spreadsheet programs on Linux save with LF alone, also after a header that kept CR LF.
        QTest::newRow("LF alone ends a line") << header + "a\nb,c\r\n"
                                              << QStringList { QStringLiteral("(no comma)a"), QStringLiteral("b|c") };
        QTest::newRow("header and lines with LF alone") << header.chopped(2) + "\na,b\nc,d\n"
                                                        << QStringList { QStringLiteral("a|b"), QStringLiteral("c|d") };
        // The header's CR LF must not commit the reader to that line end: if it did, the three
        // lines would run together into one record.
        QTest::newRow("CR LF header, LF lines: none swallowed")
            << header + "a,b\nc,d\ne,f\n"
            << QStringList { QStringLiteral("a|b"), QStringLiteral("c|d"), QStringLiteral("e|f") };
        // The same byte plays two roles: the LF between quotes is data, while the LF right after a
        // closing quote ends both field and record.
        QTest::newRow("quoted LF stays in its field, quoted field closed before LF") << header
                + "\"a\nb\",\"c\"\nd,e\n" << QStringList { QStringLiteral("a\nb|c"), QStringLiteral("d|e") };
        QTest::newRow("lone CR belongs to its field") << header + "a\rb,c\r\n"
                                                      << QStringList { QStringLiteral("a\rb|c") };
        // A quote opens a quoted field only at the field's start; here it is an ordinary character
        // and the comma after it still separates.
        QTest::newRow("quote inside an unquoted field") << header + "ab\"c,d\r\n"
                                                        << QStringList { QStringLiteral("ab\"c|d") };
        // The closing quote is followed by neither a comma nor a line end, so the field isn't
        // treated as quoted and keeps both quote characters.
        QTest::newRow("text after a closing quote: taken as it stands") << header + "\"a\"b,c\r\n"
                                                                        << QStringList { QStringLiteral("\"a\"b|c") };
        // Without a closing quote the comma and CR LF regain their usual meaning, giving the
        // fields "a (with its quote) and b, so one stray quote can't swallow the following lines.
        QTest::newRow("quote never closed: taken as it stands") << header + "\"a,b\r\n"
                                                                << QStringList { QStringLiteral("\"a|b") };
        // Lines without a comma are still returned as records, blank ones included; the caller
        // tells them apart by hasComma.
        QTest::newRow("blank line and line without comma")
            << header + "\r\nabc\r\na,b\r\n"
            << QStringList { QStringLiteral("(no comma)"), QStringLiteral("(no comma)abc"), QStringLiteral("a|b") };
    }

    void readsRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, records);
        QCOMPARE(readAll(bytes), records);
    }

    void writtenLinesReadBack()
    {
        // Values chosen to upset a round trip: a leading quote, a field of quotes alone,
        // consecutive commas, spaces at both ends that must not be trimmed, mixed line breaks and
        // a character that takes four bytes in GB18030.
        const QStringList fields = padded({ QStringLiteral("3月份"), QStringLiteral("2015-03-07"),
            QStringLiteral("周六"), QStringLiteral("\"引号开头"), QStringLiteral("a,b,,c"), QStringLiteral("x\r\ny"),
            QStringLiteral("\"\""), QStringLiteral(" 空格 "), QStringLiteral("😀 outside GBK"), QStringLiteral("a\rb\nc"),
            QString() });
        const QStringList records = readAll(CsvFormat::headerLine() + line(fields));
        QCOMPARE(records, QStringList { fields.join(QLatin1Char('|')) });
    }

    void recognisesExportFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("recognised");
        const QByteArray header = CsvFormat::headerLine();
        QTest::newRow("export") << header + "a,b\r\n" << true;
        // The header line may follow other lines; it need not open the file.
        QTest::newRow("header further down") << QByteArray("note\r\n") + header << true;
        QTest::newRow("UTF-8") << (CsvFormat::headerText().toUtf8() + "\r\n") << false;
        // The size is doubled because utf16() points to two-byte units. QByteArray copies them, so
        // the pointer is needed only within this expression.
        QTest::newRow("UTF-16") << QByteArray(
            reinterpret_cast<const char *>(CsvFormat::headerText().utf16()), CsvFormat::headerText().size() * 2)
                                << false;
        QTest::newRow("LF alone after the header") << header.chopped(2) + "\na,b\n" << true;
        // The header must fill its line: further text after the last caption makes it a different
        // line, and so does a CR without LF in the next row.
        QTest::newRow("no line end after the header") << header.chopped(2) + ",x\r\n" << false;
        QTest::newRow("CR alone after the header") << header.chopped(2) + "\ra,b" << false;
        // Cutting four bytes removes the CR LF and the last two bytes of the final caption, then a
        // proper line end is restored, so only the shortened caption can cause the refusal.
        QTest::newRow("header cut short") << header.left(header.size() - 4) + "\r\n" << false;
        // Both names take four bytes in GBK, so the length stays the same and only the content
        // differs.
        QTest::newRow("changed name") << gbk(CsvFormat::headerText().replace(
                                             QStringLiteral("主体"), QStringLiteral("公司")))
                + "\r\n" << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void recognisesExportFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, recognised);
        QCOMPARE(CsvFormat::isExportFile(bytes), recognised);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc output
// is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CsvFormatTest)
#include "CsvFormatTest.moc"
