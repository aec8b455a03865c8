#include "CsvFormat.h"
#include "CsvImport.h"
#include "ExportFile.h"
#include "RecordLoader.h"
#include "TestDatabase.h"
#include "ViewState.h"

#include <QtConcurrent>
#include <QtTest>

namespace {
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The bytes of an import file whose lines hold the designed eleven fields, as this build reads
// them: each data line gets an empty field for every field the record gained since (none in the
// ordinary build), before its line end.
QByteArray withAddedFields(const QByteArray &bytes)
{
    const int added = CsvFormat::FieldCount - 11;
    if (added == 0)
        return bytes;
    QByteArray out;
    qsizetype done = 0;
    CsvFormat::Reader reader(bytes);
    CsvFormat::Record record;
    while (reader.next(record)) {
        if (!record.hasComma)
            continue;
        qsizetype end = reader.position();
        if (bytes.mid(end - 2, 2) == "\r\n")
            end -= 2;
        else if (end > 0 && bytes.at(end - 1) == '\n')
            end -= 1;
        out += bytes.mid(done, end - done) + QByteArray(added, ',');
        done = end;
    }
    return out + bytes.mid(done);
}

// An import file: the header, then the lines as given, each with CR LF.
QByteArray file(const QStringList &lines)
{
    QByteArray bytes = CsvFormat::headerLine();
    for (const QString &line : lines)
        bytes += gbk(line) + "\r\n";
    return withAddedFields(bytes);
}

QString fromGbk(const QByteArray &bytes)
{
    // For bytes that are not valid GBK text the expected value comes from the codec itself, so a
    // case need not spell out the odd characters it yields.
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

QString counts(const ImportProgress &p)
{
    // As one string, the four counters are checked by a single comparison, and a failure shows
    // them all side by side.
    return QStringLiteral("%1 %2 %3 %4").arg(p.added).arg(p.addFailed).arg(p.updated).arg(p.updateFailed);
}

// The nine columns stand in the order used by the cases' '|' rows. A line's month and weekday, its
// first and third fields, are not among them. Ordering by id fixes the sequence of the rows, which
// the comparisons rely on.
const char *const allColumns = "select addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com order by id";
}

class ImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each case: records already stored, the file's lines, then the four counters (added, add
    // failures, updated, update failures) and the table afterwards.
    void mergesLines_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("counters");
        QTest::addColumn<QStringList>("table");

        QTest::newRow("new line is added with its date reformatted")
            << QStringList() << QStringList { QStringLiteral("3月份,2015/3/7,周六,远帆,小李,张三,138,刘,是,备注,是") }
            << QStringLiteral("1 0 0 0")
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|张三|138|刘|是|备注|是") };
        QTest::newRow("same pair twice: added, then updated with the second line's values")
            << QStringList()
            << QStringList { QStringLiteral("3月份,2015-03-07,周六,甲,小李,张三,138,刘,是,一,是"),
                   QStringLiteral("3月份,2015-03-09,周一,乙,小王,张三,138,陈,否,二,否") }
            << QStringLiteral("1 0 1 0") << QStringList { QStringLiteral("2015-03-09|乙|小王|张三|138|陈|否|二|否") };
        QTest::newRow("stored pair is updated, key untouched, every record with it")
            << QStringList { QStringLiteral("2014-01-01|旧|旧|张三|138|旧|否|旧|否"),
                   QStringLiteral("2014-01-02|旧|旧|张三|138|旧|否|旧|否"),
                   QStringLiteral("2014-01-03|旧|旧|李四|138|旧|否|旧|否") }
            << QStringList { QStringLiteral("1月份,2015-01-05,周一,新,新,张三,138,新,是,新,是") }
            << QStringLiteral("0 0 1 0")
            << QStringList { QStringLiteral("2015-01-05|新|新|张三|138|新|是|新|是"),
                   QStringLiteral("2015-01-05|新|新|张三|138|新|是|新|是"),
                   QStringLiteral("2014-01-03|旧|旧|李四|138|旧|否|旧|否") };
        QTest::newRow("flags other than 是 become 否")
            << QStringList()
            << QStringList { QStringLiteral("1月份,2015-01-05,周一,,,甲,1,,,,x"),
                   QStringLiteral("1月份,2015-01-05,周一,,,乙,2,,否,,是 ") }
            << QStringLiteral("2 0 0 0")
            << QStringList { QStringLiteral("2015-01-05|||甲|1||否||否"), QStringLiteral("2015-01-05|||乙|2||否||否") };
        QTest::newRow("short lines and bad dates are add failures")
            << QStringList()
            << QStringList { QStringLiteral("1月份,2015-01-05,周一,a,b,甲,1,c,是,d"), QStringLiteral("a,b"),
                   QStringLiteral("1月份,明天,周一,a,b,乙,2,c,是,d,是"),
                   QStringLiteral("1月份,,周一,a,b,丙,3,c,是,d,是"), QString(), QStringLiteral("no comma here") }
            << QStringLiteral("0 4 0 0") << QStringList();
        QTest::newRow("fields after the eleventh are ignored")
            << QStringList() << QStringList { QStringLiteral("1月份,2015-01-05,周一,a,b,甲,1,c,是,d,是,extra,more") }
            << QStringLiteral("1 0 0 0") << QStringList { QStringLiteral("2015-01-05|a|b|甲|1|c|是|d|是") };
        // A date that does not read as one would drop the record out of every date order, range
        // and chart: such a line fails as an update and the record stays as it was.
        // A date read year first, as a Chinese locale writes it: 03/08/15 is 2003-08-15.
        QTest::newRow("update: a spreadsheet date is stored in the list's form, no date fails the line")
            << QStringList { QStringLiteral("2014-01-01|旧|旧|张三|138|旧|否|旧|否"),
                   QStringLiteral("2014-01-01|旧|旧|李四|139|旧|否|旧|否") }
            << QStringList { QStringLiteral("1月份,2015/1/5,周一,新,新,张三,138,新,是,新,是"),
                   QStringLiteral("1月份,03/08/15,周一,新,新,李四,139,新,是,新,是"),
                   QStringLiteral("1月份,待定,周一,新,新,李四,139,新,否,新,是"),
                   QStringLiteral("1月份,3/7/2015,周一,新,新,李四,139,新,否,新,是"),
                   QStringLiteral("1月份,,周一,新,新,李四,139,新,否,新,是"),
                   QStringLiteral("1月份,2015-02-30,周一,新,新,李四,139,新,否,新,是") }
            << QStringLiteral("0 0 2 4")
            << QStringList { QStringLiteral("2015-01-05|新|新|张三|138|新|是|新|是"),
                   QStringLiteral("2003-08-15|新|新|李四|139|新|是|新|是") };
        // The export writes a remark's line breaks as spaces; a line whose remark is the stored one
        // so flattened keeps the stored remark, a changed remark is stored.
        QTest::newRow("remark flattened by the export keeps its line breaks")
            << QStringList { QStringLiteral("2014-01-01|旧|旧|张三|138|旧|否|第一行\r\n第二行|否"),
                   QStringLiteral("2014-01-01|旧|旧|李四|139|旧|否|第一行\r\n第二行|否"),
                   QStringLiteral("2014-01-01|旧|旧|王五|140|旧|否|第一行 第二行|否") }
            << QStringList { QStringLiteral("1月份,2015-01-05,周一,新,新,张三,138,新,是,第一行 第二行,是"),
                   QStringLiteral("1月份,2015-01-05,周一,新,新,李四,139,新,是,改过的 第二行,是"),
                   QStringLiteral("1月份,2015-01-05,周一,新,新,王五,140,新,是,第一行 第二行,是") }
            << QStringLiteral("0 0 3 0")
            << QStringList { QStringLiteral("2015-01-05|新|新|张三|138|新|是|第一行\r\n第二行|是"),
                   QStringLiteral("2015-01-05|新|新|李四|139|新|是|改过的 第二行|是"),
                   QStringLiteral("2015-01-05|新|新|王五|140|新|是|第一行 第二行|是") };
        QTest::newRow("a quote fails its line as what it would have been")
            << QStringList { QStringLiteral("2014-01-01|旧|旧|张三|138|旧|否|旧|否") }
            << QStringList { QStringLiteral("1月份,2015-01-05,周一,新,新,张三,138,新,是,it's,是"),
                   QStringLiteral("1月份,2015-01-05,周一,新,新,O'Neil,139,新,是,x,是"),
                   QStringLiteral("1月份,2015-01-05,周一,新's,新,王五,140,新,是,x,是") }
            << QStringLiteral("0 2 0 1") << QStringList { QStringLiteral("2014-01-01|旧|旧|张三|138|旧|否|旧|否") };
        QTest::newRow("pair stored with NULL telephone does not match an empty one")
            << QStringList { QStringLiteral("2014-01-01|旧|旧|张三|<null>|旧|否|旧|否") }
            << QStringList { QStringLiteral("1月份,2015-01-05,周一,新,新,张三,,新,是,新,是") }
            << QStringLiteral("1 0 0 0")
            << QStringList { QStringLiteral("2014-01-01|旧|旧|张三||旧|否|旧|否"),
                   QStringLiteral("2015-01-05|新|新|张三||新|是|新|是") };
    }

    void mergesLines()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, lines);
        QFETCH(QString, counters);
        QFETCH(QStringList, table);
        TestDatabase t;
        for (const QString &row : stored) {
            // split() keeps empty cells, so a row with eight bars gives the nine cells that the
            // insert below takes by index.
            QStringList c = row.split(QLatin1Char('|'));
            for (QString &cell : c) {
                // The marker becomes a null QString, the way a case asks for NULL in a column.
                if (cell == QStringLiteral("<null>"))
                    cell = QString();
            }
            t.insert({ c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8] });
        }
        ImportProgress progress;
        // The outcome is Finished even when lines fail; failed lines show in the counters alone.
        QCOMPARE(CsvImport::run(t.records(), file(lines), progress), CsvImport::Outcome::Finished);
        QCOMPARE(counts(progress), counters);
        QCOMPARE(t.rows(QString::fromLatin1(allColumns)), table);
    }

    // Files that are not what the export writes, or were damaged on the way: each import ends, counts
    // what it read, and the table shows what was taken. Each case: the whole file, the four counters,
    // the data lines counted, the table afterwards (long values shortened to their first characters
    // and their length, NUL shown as \\0).
    void takesOddFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("counters");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("table");

        const QByteArray header = CsvFormat::headerLine();
        const QString row = QStringLiteral("2015-03-07|远帆|小李|张三|138|刘|是|备注|是");
        const QByteArray line = gbk(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,138,刘,是,备注,是"));

        QTest::newRow("NUL bytes inside fields")
            << header + gbk(QStringLiteral("3月份,2015-03-07,周六,远")) + QByteArray("\0", 1)
                + gbk(QStringLiteral("帆,小李,张三,138,刘,是,备")) + QByteArray("\0\0", 2)
                + gbk(QStringLiteral("注,是\r\n"))
            << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远\\0帆|小李|张三|138|刘|是|备\\0\\0注|是") };
        QTest::newRow("NUL after the date: no date, an add failure")
            << header + QByteArray("1,2015-03-07") + '\0' + ",3,a,b,c,d,e,f,g,h\r\n"
            << QStringLiteral("0 1 0 0") << 1 << QStringList();
        // A lead byte that ends its field has no character to stand for: the codec leaves it out.
        // 0x80 is the euro sign of Windows' code page 936.
        QTest::newRow("invalid GBK sequences: replacement characters, a lead byte at the end left out")
            << header + gbk(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张")) + "\x81\x20"
                + gbk(QStringLiteral(",138,刘,是,")) + "\xFF\x80" + gbk(QStringLiteral(",是")) + "\xD5\r\n"
            << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|张\uFFFD |138|刘|是|\uFFFD€|是") };
        QTest::newRow("Excel's CSV UTF-8: byte-order mark, UTF-8 header and lines")
            << QByteArray("\xEF\xBB\xBF") + CsvFormat::headerText().toUtf8() + "\r\n"
                + QStringLiteral("3月份,2015-03-07,周六,远帆,小李,小明😀,138,刘,是,欧元€,是\r\n").toUtf8()
            << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|小明😀|138|刘|是|欧元€|是") };
        QTest::newRow("plain UTF-8, LF line ends")
            << CsvFormat::headerText().toUtf8() + "\n"
                + QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,138,刘,是,,否\n").toUtf8()
            << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|张三|138|刘|是||否") };
        QTest::newRow("Windows' euro sign 0x80 in a GBK file")
            << header + gbk(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,138,刘,是,")) + "5\x80"
                + gbk(QStringLiteral("一天,否\r\n"))
            << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|张三|138|刘|是|5€一天|否") };
        QTest::newRow("UTF-8 byte-order mark before the header: the first line is skipped as always")
            << QByteArray("\xEF\xBB\xBF") + header + line + "\r\n"
            << QStringLiteral("1 0 0 0") << 1 << QStringList { row };
        QTest::newRow("UTF-8 text after the GBK header is read as GBK")
            << header + QStringLiteral("3月份,2015-03-07,周六,远帆,小李,张三,138,刘,是,备注,是\r\n").toUtf8()
            << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|") + fromGbk(QStringLiteral("远帆").toUtf8()) + u'|'
                   + fromGbk(QStringLiteral("小李").toUtf8()) + u'|' + fromGbk(QStringLiteral("张三").toUtf8())
                   + QStringLiteral("|138|") + fromGbk(QStringLiteral("刘").toUtf8()) + QStringLiteral("|否|")
                   + fromGbk(QStringLiteral("备注").toUtf8()) + QStringLiteral("|否") };
        const QByteArray megabyte(1 << 20, 'x');
        QTest::newRow("a remark of a megabyte")
            << header + gbk(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,李四,139,刘,是,")) + megabyte + ",\r\n"
                + line + "\r\n"
            << QStringLiteral("2 0 0 0") << 2
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|李四|139|刘|是|xxxx…(1048576)|否"), row };
        QTest::newRow("a megabyte without a comma is no data line") << header + megabyte + "\r\n" + line
                + "\r\n" << QStringLiteral("1 0 0 0") << 1 << QStringList { row };
        QTest::newRow("a megabyte of commas") << header + QByteArray(1 << 20, ',') + "\r\n" + line + "\r\n"
                                              << QStringLiteral("1 1 0 0") << 2 << QStringList { row };
        QTest::newRow("a megabyte in a quote never closed")
            << header + gbk(QStringLiteral("3月份,2015-03-07,周六,远帆,小李,李四,139,刘,是,\"")) + megabyte
                + gbk(QStringLiteral(",是\r\n")) + line + "\r\n"
            << QStringLiteral("2 0 0 0") << 2
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|李四|139|刘|是|\"xxx…(1048577)|是"), row };
        QTest::newRow("last line without CR LF")
            << header + line << QStringLiteral("1 0 0 0") << 1 << QStringList { row };
        QTest::newRow("cut in the middle of a character: the flag is left empty")
            << header + line.left(line.size() - 1) << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|张三|138|刘|是|备注|否") };
        // Spreadsheet programs on Linux save with LF alone, and may keep the header's CR LF: every
        // line is still one line, none swallowed by the one before it.
        QTest::newRow("LF alone after a CR LF header")
            << header + line + "\n" + gbk(QStringLiteral("3月份,2015-03-08,周日,远帆,小李,李四,139,刘,是,备注,是\n"))
                + gbk(QStringLiteral("3月份,2015-03-09,周一,远帆,小李,王五,140,刘,否,,否"))
            << QStringLiteral("3 0 0 0") << 3
            << QStringList { row, QStringLiteral("2015-03-08|远帆|小李|李四|139|刘|是|备注|是"),
                   QStringLiteral("2015-03-09|远帆|小李|王五|140|刘|否||否") };
        QTest::newRow("LF alone everywhere, header included") << header.chopped(2) + "\n" + line + "\n" + line + "\n"
                                                              << QStringLiteral("1 0 1 0") << 2 << QStringList { row };
        QTest::newRow("cut after the CR of the last line: the CR belongs to the flag")
            << header + line + "\r" << QStringLiteral("1 0 0 0") << 1
            << QStringList { QStringLiteral("2015-03-07|远帆|小李|张三|138|刘|是|备注|否") };
    }

    void takesOddFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, counters);
        QFETCH(int, lines);
        QFETCH(QStringList, table);
        // A server's text holds no NUL character: there the line fails whole, never stored cut short.
        if (TestDatabase::onServer() && table.join(QString()).contains(QLatin1String("\\0"))) {
            counters = QStringLiteral("0 1 0 0");
            table.clear();
        }
        TestDatabase t;
        ImportProgress progress;
        QCOMPARE(CsvImport::run(t.records(), withAddedFields(bytes), progress), CsvImport::Outcome::Finished);
        QCOMPARE(counts(progress), counters);
        QCOMPARE(int(progress.lines), lines);
        QStringList shown;
        for (const QString &r : t.rows(QString::fromLatin1(allColumns))) {
            QStringList cells = r.split(QLatin1Char('|'));
            for (QString &cell : cells) {
                if (cell.size() > 64)
                    cell = cell.left(4) + QStringLiteral("…(%1)").arg(cell.size());
                cell.replace(QChar(0), QLatin1String("\\0"));
            }
            shown << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(shown, table);
    }

    // The date forms that LibreOffice Calc, Excel and WPS write in a Chinese locale; a text that
    // names no year, or no day, stays a failure and is reported as such.
    void readsTheDatesSpreadsheetsWrite_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("stored"); // empty: the line fails
        QTest::newRow("Calc's own, two-digit year") << QStringLiteral("27年1月4日") << QStringLiteral("2027-01-04");
        QTest::newRow("long Chinese form") << QStringLiteral("2027年1月4日") << QStringLiteral("2027-01-04");
        QTest::newRow("Excel's short form") << QStringLiteral("2027/1/4") << QStringLiteral("2027-01-04");
        QTest::newRow("Excel's with a time") << QStringLiteral("2027/1/4 0:00") << QStringLiteral("2027-01-04");
        QTest::newRow("dots") << QStringLiteral("2027.1.4") << QStringLiteral("2027-01-04");
        QTest::newRow("dashes, no zeros") << QStringLiteral("2027-1-4") << QStringLiteral("2027-01-04");
        QTest::newRow("two-digit year, slashes") << QStringLiteral("27/1/4") << QStringLiteral("2027-01-04");
        QTest::newRow("two-digit year, dashes") << QStringLiteral("27-01-04") << QStringLiteral("2027-01-04");
        QTest::newRow("two-digit year, dots") << QStringLiteral("27.1.4") << QStringLiteral("2027-01-04");
        QTest::newRow("two-digit year 00") << QStringLiteral("00年2月29日") << QStringLiteral("2000-02-29");
        QTest::newRow("no year") << QStringLiteral("1月8日") << QString();
        QTest::newRow("no day") << QStringLiteral("2027年1月") << QString();
        QTest::newRow("one-digit year") << QStringLiteral("7/1/4") << QString();
        QTest::newRow("no such day") << QStringLiteral("27年2月29日") << QString();
    }

    void readsTheDatesSpreadsheetsWrite()
    {
        QFETCH(QString, date);
        QFETCH(QString, stored);
        TestDatabase t;
        ImportProgress progress;
        std::vector<ImportFailure> failures;
        CsvImport::run(t.records(), file({ QStringLiteral("1月份,%1,周一,远帆,小李,张三,138,刘,是,,否").arg(date) }),
            progress, &failures);
        QCOMPARE(t.rows(QStringLiteral("select addtime from main_qzpt_com")),
            stored.isEmpty() ? QStringList() : QStringList { stored });
        QCOMPARE(int(failures.size()), stored.isEmpty() ? 1 : 0);
        if (!failures.empty()) {
            QCOMPARE(failures.front().fault, LineFault::UnreadableDate);
            QCOMPARE(failures.front().line, 2);
            QCOMPARE(failures.front().fields.at(1), date);
        }
    }

    // Each line not stored is handed back with its fields and why, whatever decided it: the import
    // itself or the store.
    void reportsEveryLineNotStored()
    {
        TestDatabase t;
        QVERIFY(t.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,tel,yndg,yngs) "
                                         "values ('2014-01-01','老王','100','否','否')")));
        ImportProgress progress;
        std::vector<ImportFailure> failures;
        const QByteArray bytes = file({
            QStringLiteral("1月份,2027-01-04,周一,远帆,小李,张三,138,刘,是,,否"),
            QStringLiteral(""),
            QStringLiteral("1月份,2027-01-04,周一,远帆"),
            QStringLiteral("1月份,2027-01-04,周一,远帆,小李,O'Neil,139,刘,是,,否"),
            QStringLiteral("1月份,2027-01-04,周一,远帆,小李,李四,140,刘,是,\"说'好',行\",否"),
            QStringLiteral("1月份,待定,周一,远帆,小李,老王,100,刘,是,,否"),
            QStringLiteral("1月份,2027-01-05,周二,远帆,小李,张三,138,刘,否,,否"),
        });
        QCOMPARE(CsvImport::run(t.records(), bytes, progress, &failures), CsvImport::Outcome::Finished);
        QCOMPARE(counts(progress), QStringLiteral("1 3 1 1"));
        QStringList told;
        for (const ImportFailure &f : failures)
            told << QString::number(f.line) + QLatin1Char(' ') + ImportFailure::reasonText(f.fault) + QLatin1Char(' ')
                    + f.fields.join(QLatin1Char('|'));
        QStringList expected { QStringLiteral("4 缺少字段 1月份|2027-01-04|周一|远帆"),
            QStringLiteral("5 含有单引号 1月份|2027-01-04|周一|远帆|小李|O'Neil|139|刘|是||否"),
            QStringLiteral("6 含有单引号 1月份|2027-01-04|周一|远帆|小李|李四|140|刘|是|说'好',行|否"),
            QStringLiteral("7 日期无法识别 1月份|待定|周一|远帆|小李|老王|100|刘|是||否") };
        for (QString &line : expected) // the empty fields withAddedFields gave each line
            line += QString(CsvFormat::FieldCount - 11, QLatin1Char('|'));
        QCOMPARE(told, expected);
    }

    // A store that refuses one line's statement: that line alone is reported, as a write failure.
    void reportsALineTheStoreRefused()
    {
        SKIP_ON_SERVER("the refusing trigger is the file's own SQL");
        TestDatabase t;
        QVERIFY(t.execute(QStringLiteral("create trigger refuse before insert on main_qzpt_com when new.yps = '拒绝' "
                                         "begin select raise(abort, 'refused'); end")));
        ImportProgress progress;
        std::vector<ImportFailure> failures;
        CsvImport::run(t.records(),
            file({ QStringLiteral("1月份,2027-01-04,周一,远帆,小李,张三,138,刘,是,,否"),
                QStringLiteral("1月份,2027-01-04,周一,远帆,小李,拒绝,139,刘,是,,否"),
                QStringLiteral("1月份,2027-01-04,周一,远帆,小李,李四,140,刘,是,,否") }),
            progress, &failures);
        QCOMPARE(counts(progress), QStringLiteral("2 1 0 0"));
        QCOMPARE(int(failures.size()), 1);
        QCOMPARE(failures.front().line, 3);
        QCOMPARE(ImportFailure::reasonText(failures.front().fault), QStringLiteral("数据库写入失败"));
        QCOMPARE(failures.front().fields.at(5), QStringLiteral("拒绝"));
    }

    // The lines that add records are stored many at a time: a line the file's store refuses among
    // them fails alone, with its line, and every record added comes back with its own id, so that
    // the same pairs further on in the file update those records instead of adding them again.
    void addsRecordsManyAtATime()
    {
        TestDatabase t;
        const bool refusing = !TestDatabase::onServer();
        if (refusing) {
            QVERIFY(t.execute(QStringLiteral("create trigger refuse before insert on main_qzpt_com when new.yps = "
                                             "'拒绝' begin select raise(abort, 'refused'); end")));
        }
        const int count = 300;
        const int refused = 150;
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            const QString applicant = i == refused ? QStringLiteral("拒绝") : QStringLiteral("应聘者%1").arg(i);
            lines << QStringLiteral("1月份,2015-01-05,周一,远帆,小李,%1,%2,刘经理,是,初试,否").arg(applicant).arg(i);
        }
        for (int i = 0; i < count; ++i) {
            if (i != refused)
                lines << QStringLiteral("2月份,2015-02-05,周四,远帆,小李,应聘者%1,%1,刘经理,是,复试,否").arg(i);
        }
        ImportProgress progress;
        std::vector<ImportFailure> failures;
        QCOMPARE(CsvImport::run(t.records(), file(lines), progress, &failures), CsvImport::Outcome::Finished);
        const int added = refusing ? count - 1 : count;
        QCOMPARE(counts(progress), QStringLiteral("%1 %2 %3 0").arg(added).arg(count - added).arg(count - 1));
        QCOMPARE(t.count(), added);
        QCOMPARE(t.count(QStringLiteral(" where bs='复试' and addtime='2015-02-05'")), count - 1);
        QCOMPARE(int(failures.size()), count - added);
        if (refusing)
            QCOMPARE(failures.front().line, refused + 2);
    }

    // LibreOffice Calc in a Chinese locale turns a list typed with the dates users type into its
    // own forms (27年1月8日 for 1月8日, the year supplied); its CSV, saved as GBK or as UTF-8, imports whole.
    void importsWhatCalcWrites_data()
    {
        QTest::addColumn<QString>("encoding"); // Calc's number for the character set
        QTest::newRow("GBK") << QStringLiteral("85");
        QTest::newRow("UTF-8") << QStringLiteral("76");
    }

    void importsWhatCalcWrites()
    {
        QFETCH(QString, encoding);
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: Calc's own date forms cannot be made");
        QTemporaryDir dir;
        const QStringList typed = { QStringLiteral("2027-1-4"), QStringLiteral("2027/1/5"), QStringLiteral("1月6日"),
            QStringLiteral("2027年1月7日"), QStringLiteral("27-1-8") };
        QByteArray typedFile = CsvFormat::headerText().toUtf8() + "\n";
        for (int i = 0; i < typed.size(); ++i)
            typedFile
                += QStringLiteral("1月份,%1,周一,远帆,小李,应聘者%2,%2,刘,是,€,否\n").arg(typed.at(i)).arg(i).toUtf8();
        const QString in = QDir(dir.path()).filePath(QStringLiteral("typed.csv"));
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(typedFile);
        }
        QProcess calc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        // Calc makes its folders under the home even with a profile of its own.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        calc.setProcessEnvironment(env);
        calc.start(soffice,
            { QStringLiteral("-env:UserInstallation=")
                    + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1,,2052"),
                QStringLiteral("--convert-to"),
                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,%1,1,,2052").arg(encoding),
                QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), in });
        QVERIFY(calc.waitForFinished(120000));
        QFile out(dir.filePath(QStringLiteral("out/typed.csv")));
        QVERIFY2(out.open(QIODevice::ReadOnly), calc.readAllStandardError().constData());
        const QByteArray written = out.readAll();
        // Calc's own forms are in the file, not the ones typed.
        const QString text = encoding == QStringLiteral("76") ? QString::fromUtf8(written) : fromGbk(written);
        QVERIFY2(text.contains(QStringLiteral("年1月6日")), qPrintable(text));

        TestDatabase t;
        ImportProgress progress;
        std::vector<ImportFailure> failures;
        QCOMPARE(CsvImport::run(t.records(), written, progress, &failures), CsvImport::Outcome::Finished);
        QCOMPARE(counts(progress), QStringLiteral("5 0 0 0"));
        const int year = QDate::currentDate().year();
        QCOMPARE(t.rows(QStringLiteral("select addtime, bs from main_qzpt_com order by tel")),
            (QStringList { QStringLiteral("2027-01-04|€"), QStringLiteral("2027-01-05|€"),
                QStringLiteral("%1-01-06|€").arg(year), QStringLiteral("2027-01-07|€"),
                QStringLiteral("2027-01-08|€") }));
    }

    void refusesFilesOfOtherKinds()
    {
        TestDatabase t;
        ImportProgress progress;
        // Neither GBK nor UTF-8 holds the header: UTF-16, as a text editor may save.
        QString text = CsvFormat::headerText() + QStringLiteral("\r\n1,2015-01-01,3,4,5,6,7,8,9,10,11\r\n");
        QCOMPARE(CsvImport::run(
                     t.records(), QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2), progress),
            CsvImport::Outcome::NotAnExportFile);
        QCOMPARE(t.count(), 0);
    }

    void findsPairsStoredAsGbkByAnotherTool()
    {
        SKIP_ON_SERVER("values stored as GBK bytes are the file's: a server's text is UTF-8 alone");
        TestDatabase t;
        // 张三 in GBK bytes (D5C5 C8FD), as an older program stored it.
        QVERIFY(t.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,tel,yndg,yngs) "
                                         "values ('2014-01-01', cast(x'D5C5C8FD' as text), '138', '否', '否')")));
        ImportProgress progress;
        CsvImport::run(
            t.records(), file({ QStringLiteral("1月份,2015-01-05,周一,新,新,张三,138,新,是,新,是") }), progress);
        // The stored name is raw GBK bytes, while the line's name has been decoded to text.
        // Counting an update shows that the lookup finds the pair in that form as well.
        QCOMPARE(counts(progress), QStringLiteral("0 0 1 0"));
        // A missed match would have left a second 张三 next to the first.
        QCOMPARE(t.count(), 1);
    }

    // Whatever the stored values hold, an export read back into an empty database gives every
    // record again: remark line breaks become spaces, nothing else changes.
    void exportThenImportReproducesEveryValue()
    {
        TestDatabase source;
        // Each value tries something the format has to carry: the separator, quotes, lone line
        // breaks, spaces at the ends, a character outside GBK and an empty value.
        const QStringList awkward { QStringLiteral("远帆,分公司"), QStringLiteral("\"引号\""), QStringLiteral("a\nb"),
            QStringLiteral("a<!mochuan!>b"), QStringLiteral(" 前后空格 "), QStringLiteral("😀"), QString(),
            QStringLiteral("a\rb"), QStringLiteral("\"") };
        for (int i = 0; i < awkward.size(); ++i) {
            const QString v = awkward[i];
            // The index goes into both applicant and telephone, so the nine pairs differ and no
            // line updates another's record. The two flags follow different patterns (for i = 2
            // they are 否 and 是, for i = 3 是 and 否), so columns swapped on the way would be
            // noticed.
            source.insert(
                { QStringLiteral("2015-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), v, v, v + QString::number(i),
                    QStringLiteral("1380000000%1").arg(i), v, i % 2 ? QStringLiteral("是") : QStringLiteral("否"),
                    v + QStringLiteral("\r\n第二行"), i % 3 ? QStringLiteral("是") : QStringLiteral("否") });
        }
        ViewState state;
        // The default view has to bring every record: one left out here would be missing from the
        // file and from the counts below.
        const LoadResult loaded = RecordLoader::load(source.records(), ListViews::build(state, {}, {}));
        QVERIFY(loaded.ok);
        // The directory and the file in it are deleted when this object goes out of scope, so it
        // has to outlive the reading below.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        QVERIFY(ExportFile::writeRows(path, loaded.rows));
        QFile f(path);
        // Opened without the Text flag, which on Windows would turn CR LF into LF and change the
        // bytes under test.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();

        TestDatabase target;
        ImportProgress progress;
        CsvImport::run(target.records(), bytes, progress);
        // All nine are adds, which also shows that the export wrote no two lines with the same
        // pair.
        QCOMPARE(counts(progress), QStringLiteral("%1 0 0 0").arg(awkward.size()));
        QStringList expected = source.rows(QString::fromLatin1(allColumns));
        // The CR LF in the remarks is the one expected difference. The lone breaks in a\nb and
        // a\rb are not touched and must come back as they were.
        for (QString &row : expected)
            row.replace(QStringLiteral("\r\n第二行"), QStringLiteral(" 第二行"));
        QStringList actual = target.rows(QString::fromLatin1(allColumns));
        // The export lists newest first; the import adds in that order.
        std::reverse(actual.begin(), actual.end());
        QCOMPARE(actual, expected);

        // Read back into the same database, every record is updated and none added; a record that
        // holds its line's values already is not written again, a changed line's record is.
        const auto written = [&source] { return source.writtenRecords(); };
        // The remarks' line breaks became spaces in the file, yet the records hold their lines:
        // nothing is written, and every remark keeps its line break.
        const QStringList storedBefore = source.rows(QString::fromLatin1(allColumns));
        const int writtenBefore = written();
        ImportProgress again;
        CsvImport::run(source.records(), bytes, again);
        // A line whose pair is stored counts as updated even when its record already holds the
        // values. Whether anything was written shows only in the comparison of writtenRecords().
        QCOMPARE(counts(again), QStringLiteral("0 0 %1 0").arg(awkward.size()));
        QCOMPARE(source.count(), int(awkward.size()));
        QCOMPARE(written(), writtenBefore);
        QCOMPARE(source.rows(QString::fromLatin1(allColumns)), storedBefore);

        QByteArray changed = bytes;
        // There are two spaces in the middle: the first ends the value itself, the second stands
        // for the CR LF. Only the remark matches, as the same value in the other fields has no
        // second line after it.
        const QByteArray remark = gbk(QStringLiteral("前后空格 ") + QStringLiteral(" 第二行"));
        QVERIFY(changed.contains(remark));
        // The value's leading space lies outside the replaced bytes and stays in the file, hence
        // the % before the text in the query at the end.
        changed.replace(remark, gbk(QStringLiteral("改过的备注")));
        ImportProgress third;
        CsvImport::run(source.records(), changed, third);
        QCOMPARE(counts(third), QStringLiteral("0 0 %1 0").arg(awkward.size()));
        // Of the nine lines counted as updated, only the changed one leads to a write.
        QCOMPARE(written(), writtenBefore + 1);
        QCOMPARE(source.rows(QStringLiteral("select bs from main_qzpt_com where bs like '%改过的备注'")).size(), 1);
    }

    void keepsUpWithRecordsAddedDuringTheImport()
    {
        TestDatabase t;
        // Enough lines that the import is still at work when the record is added below; the line
        // that needs it comes last.
        const int count = 20000;
        QStringList lines;
        // arg() fills both places with i, so each line has its own pair. For i = 1 the telephone
        // is 1, as in the last line, and only the name tells the two apart.
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("1月份,2015-01-05,周一,a,b,甲%1,%1,c,是,d,是").arg(i);
        lines << QStringLiteral("1月份,2015-01-06,周二,新,b,后来者,1,c,是,d,是");
        const QByteArray bytes = file(lines);
        ImportProgress progress;
        // The lambda holds references to the database, the bytes and the progress, so these have
        // to stay alive until waitForFinished() returns.
        auto run = QtConcurrent::run([&] { return CsvImport::run(t.records(), bytes, progress); });
        // The user adds the last line's applicant while the import runs.
        while (progress.lines == 0)
            QThread::yieldCurrentThread();
        // The older date and the empty fields differ from the last line's values, so an update can
        // be told from a record left alone.
        t.insert({ QStringLiteral("2014-01-01"), QString(), QString(), QStringLiteral("后来者"), QStringLiteral("1"),
            QString(), QStringLiteral("否"), QString(), QStringLiteral("否") });
        run.waitForFinished();
        // The last line has to be an update. An import that knew only the pairs stored when it
        // began would add a second 后来者 and give 20,001 adds.
        QCOMPARE(counts(progress), QStringLiteral("%1 0 1 0").arg(count));
        QCOMPARE(t.count(QStringLiteral(" where yps='后来者'")), 1);
        // The same record now has the file's date, so the user's record was updated rather than
        // joined by another.
        QCOMPARE(t.count(QStringLiteral(" where yps='后来者' and addtime='2015-01-06'")), 1);
    }

    // Two copies of the program import the same file into one log at once (two recruiters on a
    // shared folder): each pair is added once, and the other import updates it.
    void twoProgramsImportingOneFileAddEachPairOnce()
    {
        SKIP_ON_SERVER("two logins on one server log: PgRecordsTest");
        TestDatabase t;
        TestFile other;
        QVERIFY(other.openInRunDirectory(t.runDirectory()));
        const int count = 20000;
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("1月份,2015-01-05,周一,远帆,小李,应聘者%1,%1,刘经理,是,备注,否").arg(i);
        const QByteArray bytes = file(lines);
        ImportProgress progress[2];
        auto mine = QtConcurrent::run([&] { return CsvImport::run(t.records(), bytes, progress[0]); });
        auto theirs = QtConcurrent::run([&] { return CsvImport::run(other, bytes, progress[1]); });
        QCOMPARE(mine.result(), CsvImport::Outcome::Finished);
        QCOMPARE(theirs.result(), CsvImport::Outcome::Finished);
        QCOMPARE(progress[0].added + progress[0].updated, count);
        QCOMPARE(progress[1].added + progress[1].updated, count);
        QCOMPARE(progress[0].added + progress[1].added, count);
        QCOMPARE(t.count(), count);
    }

    void backupDuringAnImportIsWhole()
    {
        TestDatabase t;
        const int count = TestDatabase::onServer() ? 20000 : 50000;
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("1月份,2015-01-05,周一,远帆,小李,应聘者%1,%1,刘经理,是,备注,否").arg(i);
        const QByteArray bytes = file(lines);
        ImportProgress progress;
        auto run = QtConcurrent::run([&] { return CsvImport::run(t.records(), bytes, progress); });
        // Lines of a later batch are counted once the first batch is committed: batches hold 5,000
        // lines at most.
        while (progress.lines <= 5000)
            QThread::yieldCurrentThread();
        const QString copy = QDir(t.runDirectory()).filePath(QStringLiteral("copy.qzpt"));
        QVERIFY(t.records().copyTo(copy));
        const bool stillRunning = !run.isFinished();
        run.waitForFinished();
        QVERIFY(stillRunning);

        TestFile backup;
        QVERIFY(backup.open(copy));
        QCOMPARE(backup.rows(QStringLiteral("pragma integrity_check")), QStringList { QStringLiteral("ok") });
        const qint64 backedUp = backup.number(QStringLiteral("select count(*) from main_qzpt_com"));
        QVERIFY(backedUp > 0);
        QVERIFY(backedUp < count);
    }
};

// Q_OBJECT is used in a source file here, so the generated moc code is included after the class it
// needs to see.
QTEST_GUILESS_MAIN(ImportTest)
#include "ImportTest.moc"
