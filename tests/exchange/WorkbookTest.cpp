/*
 * Exports records to .xlsx and CSV files, imports them again through ImportFile::run, and compares
 * what lands in a database with what was stored. The helpers in the unnamed namespace build
 * workbooks by hand as XML parts in a zip, so that cells, damage and sizes can be given exactly;
 * importFile runs an import and condenses its progress into one string of counts, and partOf
 * unpacks a written sheet for a look at its XML. Each test makes its own temporary folder and,
 * where it stores records, its own databases, so no test leans on another. A function whose name
 * ends in _data feeds its rows to the test of the same name before that runs. Two tests bring in
 * LibreOffice Calc as a second reader and writer, and are skipped where soffice is not found.
 */
#include "CsvFormat.h"
#include "CsvImport.h"
#include "ExportFile.h"
#include "ImportFile.h"
#include "ListColumn.h"
#include "RecordListModel.h"
#include "RecordLoader.h"
#include "TestDatabase.h"
#include "ViewState.h"
#include "WorkbookExport.h"
#include "WorkbookReader.h"
#include "WorkbookWriter.h"
#include "ZipArchive.h"
#include "ZipPart.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

namespace {

// The nine values of each record in awkwardRecords follow this column order, and so do the
// expected strings, which join the values with a bar. Ordering by id makes a comparison cover the
// order in which an import added its rows as well as their content.
const char *const allColumns = "select addtime,zt,yys,yps,tel,msr,yndg,bs,yngs from main_qzpt_com order by id";

// The order is fixed as added, not added, updated, not updated. "2 2 0 0" therefore means two
// records added, two that could not be, and no existing record matched. One string lets a single
// QCOMPARE check all four numbers and show them together when it fails.
QString counts(const ImportProgress &p)
{
    return QStringLiteral("%1 %2 %3 %4").arg(p.added).arg(p.addFailed).arg(p.updated).arg(p.updateFailed);
}

using Parts = QList<QPair<QString, QByteArray>>;

// A zip of the given parts, deflated, as any program that writes workbooks makes one.
bool writeZip(const QString &path, const Parts &parts)
{
    // APPEND_STATUS_CREATE starts a new archive rather than adding to a file that is already
    // there. Minizip takes the path as plain bytes, hence the conversion to the system's file name
    // encoding.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &part : parts) {
        zip_fileinfo info {};
        // Once a step fails, ok stays false and the && chain skips the calls for the remaining
        // parts. The last three arguments of the open call are deflate, its strongest level 9, and
        // zip64 records switched on. The strong level matters to the zip bomb case, whose 256 MiB
        // of blanks must come out below 2 MiB.
        ok = ok
            && zipOpenNewFileInZip64(
                   zip, part.first.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1)
                == ZIP_OK
            && zipWriteInFileInZip(zip, part.second.constData(), unsigned(part.second.size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs even after a part has failed: it writes the archive's
    // directory and releases the handle. With the operands swapped, a failure would leave the file
    // open, and on Windows the temporary folder could then not be removed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// A part of a zip, unpacked; empty when it is not there or does not unpack.
QByteArray partOf(const QString &zipPath, const QString &name)
{
    // Declared before the part, so that the archive outlives the stream opened from it: locals are
    // destroyed in reverse order.
    ZipArchive zip(zipPath);
    const std::unique_ptr<ZipPart> part = zip.open(name, 1000, 1 << 30, 1 << 30);
    return part ? part->readAll() : QByteArray();
}

// The cells of a sheet's XML, each without its style index, which differs between writers.
QList<QByteArray> cellsOf(const QByteArray &sheet)
{
    QList<QByteArray> cells;
    // The lazy match stops at a cell's own end tag instead of running on to the last one in the
    // sheet. The dot must also match line breaks, because several of the compared texts hold them
    // and such cells would otherwise drop out of the list.
    static const QRegularExpression cell(QStringLiteral("<c [^>]*>.*?</c>"),
        QRegularExpression::DotMatchesEverythingOption);
    // Two writers may number their styles differently, so a date cell with s="3" and one with
    // s="1" become equal here. What the styles look like is therefore not compared through this
    // function; workbookHoldsDatesAsDatesAndTextAsText looks at the style sheet itself.
    static const QRegularExpression style(QStringLiteral(" s=\"\\d+\""));
    for (const QRegularExpressionMatch &m : cell.globalMatch(QString::fromUtf8(sheet)))
        cells.append(QString(m.captured()).remove(style).toUtf8());
    return cells;
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives the same empty array as a file without content, so a
    // caller that must tell them apart has to check for the file first.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // QFile::write returns -1 on an error and may report fewer bytes than it was given; comparing
    // with the full size catches both.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The parts of a workbook of one sheet (or none), as a spreadsheet program writes them.
// doctype: the sheets declare a document type, which only a general XML reader reads.
Parts workbookParts(const QList<QByteArray> &sheets, const QByteArray &sharedStrings = QByteArray(),
    const QByteArray &styles = QByteArray(), bool date1904 = false, bool doctype = false)
{
    // The spreadsheet namespace is bound twice, as the default and to the prefix x. That lets a
    // test write a cell either plainly or as x:c and mean the same element, which a reader that
    // looks at bare tag names alone would miss. The prefix r is needed for the r:id that ties a
    // sheet to its relation.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray sheetList;
    QByteArray relations;
    // One number ties a sheet's entries together: for i = 2 the sheet is named S2, has sheetId 2
    // and relation rId2, and its target is worksheets/sheet2.xml. The loop that appends the sheet
    // parts counts from 0 and adds 1, so it must go on producing the same file names.
    for (int i = 1; i <= sheets.size(); ++i) {
        sheetList += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i)
            + "\" r:id=\"rId" + QByteArray::number(i) + "\"/>";
        relations += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + rel
            + "worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
    }
    // These two relations are declared even when no shared strings or styles are passed and the
    // parts are left out below. The case of a header alone relies on that: its import has to
    // finish although both targets are absent.
    relations += "<Relationship Id=\"rS\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    // This target starts at the root of the package, while the others are relative to the xl
    // folder, so the workbooks made here contain both forms that a reader has to resolve.
    relations += "<Relationship Id=\"rT\" Type=\"" + rel + "styles\" Target=\"/xl/styles.xml\"/>";
    // The parts form the chain a reader follows: _rels/.rels names xl/workbook.xml, the workbook
    // lists its sheets by relation id, and workbook.xml.rels turns each id into a file. The
    // date1904 flag sits in the workbook part because it applies to the date serials of all its
    // sheets.
    Parts parts {
        { QStringLiteral("_rels/.rels"),
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\""
                + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" },
        { QStringLiteral("xl/workbook.xml"),
            "<?xml version=\"1.0\"?><workbook " + ns + "><workbookPr" + (date1904 ? " date1904=\"1\"" : "")
                + "/><sheets>" + sheetList + "</sheets></workbook>" },
        { QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<?xml version=\"1.0\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                + relations + "</Relationships>" },
    };
    // With an empty list of sheets nothing is appended here and the workbook's sheet list stays
    // empty, which is how the "nosheet" case is made. A single empty QByteArray gives one sheet
    // without rows instead, the "empty" case.
    for (int i = 0; i < sheets.size(); ++i)
        parts.append({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            "<?xml version=\"1.0\"?>" + QByteArray(doctype ? "<!DOCTYPE worksheet>" : "") + "<worksheet " + ns
                + "><sheetData>" + sheets[i] + "</sheetData></worksheet>" });
    // The caller passes just the inner si elements, and the enclosing sst element with its
    // namespaces is added here. Cells refer to the entries by their position counted from 0, so
    // their order in the argument matters.
    if (!sharedStrings.isEmpty())
        parts.append({ QStringLiteral("xl/sharedStrings.xml"),
            "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedStrings + "</sst>" });
    // As with the shared strings, the argument is the inner content alone; a cell's s attribute
    // counts the xf entries within cellXfs from 0.
    if (!styles.isEmpty())
        parts.append({ QStringLiteral("xl/styles.xml"),
            "<?xml version=\"1.0\"?><styleSheet " + ns + ">" + styles + "</styleSheet>" });
    return parts;
}

// The export's header as a sheet's first row of inline strings.
QByteArray headerRow()
{
    // The names come from CsvFormat rather than from a list kept here, so the hand-made sheets
    // follow the export's header when it changes. Splitting at commas works as long as no name
    // contains one.
    QByteArray row = "<row r=\"1\">";
    const QStringList names = CsvFormat::headerText().split(QLatin1Char(','));
    // The column letter is a single character, 'A' plus the index: index 0 gives A1 and index 10
    // gives K1. This holds up to 26 columns.
    for (int c = 0; c < names.size(); ++c)
        row += "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"inlineStr\"><is><t>" + names[c].toUtf8()
            + "</t></is></c>";
    return row + "</row>";
}

// What one import left behind, copied out of its ImportProgress so that a test can compare the
// values after the progress object is gone.
struct Imported {
    WorkbookImport::Result result;
    QString counts;
    int stoppedAt = 0;
    int percent = 0;
};

Imported importFile(RecordStore &store, const QString &path)
{
    // A new progress for each call, so the counts are those of this import alone. roundTrip
    // imports the same file into two stores and depends on that.
    ImportProgress progress;
    Imported imported;
    imported.result = ImportFile::run(store, path, progress);
    imported.counts = counts(progress);
    imported.stoppedAt = progress.stoppedAtLine;
    imported.percent = progress.percent();
    return imported;
}

// Calc's conversion of a file into the folder out; the converted file's path, or empty.
QString convertWithCalc(const QString &soffice, const QString &file, const QString &to, const QString &out,
    const QString &inFilter = QString())
{
    QProcess calc;
    // The profile is placed in the output folder because soffice hands its arguments to an
    // instance already running on the same profile. With the user's own profile, an open
    // LibreOffice would take over the job and this process could end before the file was made.
    QStringList arguments { QStringLiteral("--headless"), QStringLiteral("--norestore"),
        QStringLiteral("-env:UserInstallation=file://") + out + QStringLiteral("/profile") };
    // An input filter is needed when the file's type does not say enough, as with a CSV, whose
    // separator, encoding and column types have to be given. For a workbook it is left out and
    // Calc recognises the format itself.
    if (!inFilter.isEmpty())
        arguments << QStringLiteral("--infilter=") + inFilter;
    arguments << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << out << file;
    // Calc makes its folders under the home even with a profile of its own: a home in the case's
    // folder keeps the user's clean.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), out + QStringLiteral("/home"));
    calc.setProcessEnvironment(env);
    calc.start(soffice, arguments);
    // The limit is three minutes, counted in milliseconds. A program that did not start, one still
    // running at the limit and one that ended with an error all give an empty path, and the
    // QProcess destructor ends a process that is still running.
    if (!calc.waitForFinished(180000) || calc.exitCode() != 0)
        return QString();
    // The target may carry a filter after the extension: from "csv:Text - txt - csv
    // (StarCalc):44,34" the part before the first colon, "csv", is the extension Calc gives the
    // new file.
    const QString extension = to.section(QLatin1Char(':'), 0, 0);
    // Calc names its output after the input, so ours.xlsx converted to csv becomes ours.csv in the
    // folder out. A second conversion of the same file to the same extension lands on the same
    // path. Success is judged by the file being there, since an exit code of 0 alone does not show
    // that one was written.
    const QString converted = QDir(out).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + extension);
    return QFileInfo::exists(converted) ? converted : QString();
}

}

// QtTest runs the private slots one after another, calling each _data slot first and then the test
// once for every row it added. awkwardRecords stands outside the slots section, so it is not taken
// for a test.
class WorkbookTest : public QObject {
    Q_OBJECT

    // Records whose values trip spreadsheets and CSV alike.
    static QList<TestRecord> awkwardRecords()
    {
        // Each record carries several hazards. The first has a comma, quotes, a telephone with a
        // leading zero, a text that looks like a formula and a remark with a CRLF. The second has
        // characters outside the basic plane and 18 digits, more than a double can hold exactly.
        // The third falls on a leap day and has a bare line feed, a leading plus sign, zeros in
        // front of 123, a text that looks like an exponent and a blank line inside its remark.
        return {
            { QStringLiteral("2015-03-07"), QStringLiteral("远帆,分公司"), QStringLiteral("\"小李\""),
                QStringLiteral("张三"), QStringLiteral("02112345678"), QStringLiteral("=1+1"), QStringLiteral("是"),
                QStringLiteral("第一行\r\n第二行"), QStringLiteral("否") },
            { QStringLiteral("2016-12-31"), QStringLiteral("😀𠀀"), QString(), QStringLiteral("李四"),
                QStringLiteral("110101199003071234"), QString(), QStringLiteral("否"), QString(), QString() },
            { QStringLiteral("2020-02-29"), QStringLiteral("a\nb"), QStringLiteral("+86 138"), QStringLiteral("王五"),
                QStringLiteral("00123"), QStringLiteral("1.5E3"), QStringLiteral("是"),
                QStringLiteral("含,逗号\"引号\"\r\n\r\n空行"), QStringLiteral("是") },
        };
    }

private Q_SLOTS:
    // Exported as a workbook (the view's rows, or rows as the list shows them) and read back by the
    // import, the records come back exactly: into an empty store every row adds its record, into
    // the store it came from every row finds its record unchanged.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("fromView");
        QTest::newRow("the view's rows") << true;
        QTest::newRow("rows as the list shows them") << false;
    }
    void roundTrip()
    {
        QFETCH(bool, fromView);
        TestDatabase source;
        for (const TestRecord &r : awkwardRecords())
            source.insert(r);
        // A flag left NULL by another program reads as 否.
        source.execute(QStringLiteral("update main_qzpt_com set yngs=NULL where yps=?"), { QStringLiteral("李四") });
        // The rows come from a default view, and both ways of exporting below use this same
        // result, so the two data rows differ in the path taken through WorkbookExport and not in
        // their input.
        const LoadResult loaded = RecordLoader::load(source.records(), ListViews::build(ViewState(), {}, {}));
        QVERIFY(loaded.ok);

        // A Chinese folder and name: the library beneath takes neither on Windows.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("导出 文件夹")));
        const QString path = dir.filePath(QStringLiteral("导出 文件夹/名单.xlsx"));
        // writeRows takes the loaded rows directly, whereas write asks a callback for the texts of
        // one row at a time. The callback's field c is the list's column c + 1, since the list has
        // one column in front of those that are exported.
        const bool written = fromView
            ? WorkbookExport::writeRows(path, loaded.rows)
            : WorkbookExport::write(path, loaded.rows.size(), [&](int row, QString(&fields)[RecordFields::ExportCount]) {
                  for (int c = 0; c < RecordFields::ExportCount; ++c)
                      fields[c] = loaded.rows.cellText(row, c + 1);
              });
        QVERIFY(written);
        // The finished workbook must be the one file in the folder, so anything the writer puts
        // there while it works has to be gone when it returns.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("导出 文件夹"))).entryList(QDir::Files),
            QStringList { QStringLiteral("名单.xlsx") });

        TestDatabase target;
        const Imported first = importFile(target.records(), path);
        QCOMPARE(first.result.refusal, QString());
        QCOMPARE(first.result.outcome, CsvImport::Outcome::Finished);
        QCOMPARE(first.counts, QStringLiteral("3 0 0 0"));
        // Unpacking the sheet and importing its rows each took their half of the progress bar.
        QCOMPARE(first.percent, 100);
        // The expectation is read from the source's table and not from the loaded rows, so an
        // error made while loading for the export would show as well.
        QStringList expected = source.rows(QString::fromLatin1(allColumns));
        expected.replaceInStrings(
            QStringLiteral("王五|00123|1.5E3|是|含,逗号"), QStringLiteral("王五|00123|1.5E3|是|含,逗号"));
        // The table still holds NULL for 李四's last column, but the import stores 否. Everything up
        // to and including the last bar is kept and the value behind it replaced, which works
        // because yngs is the last column selected.
        for (QString &row : expected) {
            if (row.contains(QStringLiteral("李四")))
                row = row.left(row.lastIndexOf(QLatin1Char('|')) + 1) + QStringLiteral("否");
        }
        QStringList actual = target.rows(QString::fromLatin1(allColumns));
        std::reverse(actual.begin(), actual.end()); // the export lists newest first
        QCOMPARE(actual, expected);

        // The counts alone cannot tell a record that was found unchanged from one that was written
        // again, since both appear under updated. The number of writes is noted here so that the
        // difference can be checked after the second import.
        const qint64 writtenBefore = source.writtenRecords();
        const Imported again = importFile(source.records(), path);
        QCOMPARE(again.counts, QStringLiteral("0 0 3 0"));
        QCOMPARE(source.count(), 3);
        // 李四's NULL flag becomes 否; the others are left as they were.
        QCOMPARE(source.writtenRecords(), writtenBefore + 1);
    }

    // Every field of RecordFields, each with a value of its own, travels through an export and its
    // import: as CSV and as a workbook, from the view's rows and from rows as the list shows them.
    // A field added to the record is proven here to reach the file and come back.
    void everyFieldTravels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromView");
        for (const char *name : { "名单.csv", "名单.xlsx" }) {
            QTest::newRow(QByteArray(name) + " from the view") << QString::fromUtf8(name) << true;
            QTest::newRow(QByteArray(name) + " as the list shows") << QString::fromUtf8(name) << false;
        }
    }
    void everyFieldTravels()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromView);
        // Two records, so that the flags take either value in each and no two fields could swap unseen.
        std::vector<Record> records(2);
        // Each value is derived from its field and its record, so a mix-up can be seen in the
        // value itself. The date is 2019-06-15 in the first record and 2019-06-16 in the second; a
        // text is the field's caption followed by 1 or 2. Because the loop runs over
        // RecordFields::Count, a new field takes part without a change here.
        for (int n = 0; n < 2; ++n) {
            for (int f = 0; f < RecordFields::Count; ++f) {
                const auto field = RecordFields::Field(f);
                QString &value = RecordFields::value(records[size_t(n)], field);
                switch (RecordFields::kind(field)) {
                case RecordFields::Kind::Date:
                    value = QStringLiteral("2019-06-1%1").arg(n + 5);
                    break;
                case RecordFields::Kind::Flag:
                    // The sum's parity flips with the record, so a flag field with an even index
                    // is no in the first record and yes in the second, and one with an odd index
                    // the other way round. A flag that always came back with one value would fail
                    // in one of the two.
                    value = (f + n) % 2 ? Record::yes() : Record::no();
                    break;
                case RecordFields::Kind::Text:
                    value = RecordFields::caption(field) + QString::number(n + 1);
                    break;
                }
            }
        }
        TestDatabase source;
        for (const Record &record : records)
            QVERIFY(source.records().insert(record).ok());
        const LoadResult loaded = RecordLoader::load(source.records(), ListViews::build(ViewState(), {}, {}));
        QVERIFY(loaded.ok);
        QCOMPARE(loaded.rows.size(), 2);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // One callback serves both writers, so the CSV and the workbook get identical texts. The
        // export's columns form an unbroken run in the list that starts at ListColumn::Month; a
        // column put between them in the list would shift every field after it.
        const ExportFile::RowSource shown = [&](int row, QString(&fields)[RecordFields::ExportCount]) {
            for (int c = 0; c < RecordFields::ExportCount; ++c)
                fields[c] = loaded.rows.cellText(row, ListColumn::Month + c);
        };
        // The choice of writer hangs on the file name alone, which is why the data rows vary
        // nothing but the name and the source of the rows.
        const bool workbook = WorkbookExport::isWorkbookName(path);
        const bool written = workbook
            ? (fromView ? WorkbookExport::writeRows(path, loaded.rows) : WorkbookExport::write(path, 2, shown))
            : (fromView ? ExportFile::writeRows(path, loaded.rows) : ExportFile::write(path, 2, shown));
        QVERIFY(written);

        TestDatabase target;
        const Imported imported = importFile(target.records(), path);
        QCOMPARE(imported.result.refusal, QString());
        QCOMPARE(imported.counts, QStringLiteral("2 0 0 0"));
        LoadResult back = RecordLoader::load(target.records(), ListViews::build(ViewState(), {}, {}));
        QCOMPARE(back.rows.size(), 2);
        // The model serves to turn loaded rows back into whole Record values through recordAt. The
        // rows are moved into it, so their number has to be checked before this point, and
        // back.rows is not to be used afterwards.
        RecordListModel model;
        model.setRows(std::move(back.rows));
        for (int row = 0; row < 2; ++row) {
            const Record actual = model.recordAt(row);
            // Records are matched by applicant and not by position, because a load need not list
            // them in the order they were inserted. The applicants differ by their closing 1 or 2;
            // if that field itself were lost, the search would find nothing and the check after it
            // would print what came back.
            const auto expected = std::find_if(records.cbegin(), records.cend(),
                [&](const Record &r) { return r.applicant == actual.applicant; });
            QVERIFY2(expected != records.cend(), qPrintable(actual.applicant));
            for (int f = 0; f < RecordFields::Count; ++f) {
                const auto field = RecordFields::Field(f);
                QVERIFY2(RecordFields::value(actual, field) == RecordFields::value(*expected, field),
                    qPrintable(RecordFields::caption(field) + QStringLiteral(": ") + RecordFields::value(actual, field)));
            }
        }
    }

    // The workbook as a spreadsheet sees it: 日期 a date cell shown yyyy-mm-dd, the other cells
    // text, the header bold, frozen and filtered, the remark wrapped.
    void workbookHoldsDatesAsDatesAndTextAsText()
    {
        TestDatabase source;
        source.insert(awkwardRecords().first());
        const LoadResult loaded = RecordLoader::load(source.records(), ListViews::build(ViewState(), {}, {}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xlsx"));
        QVERIFY(WorkbookExport::writeRows(path, loaded.rows));
        ZipArchive zip(path);
        QVERIFY(zip.isOpen());
        // Opens a part by name and gives its text, or an empty string when it cannot be opened, in
        // which case the checks below that look for a piece of XML fail.
        const auto read = [&zip](const char *name) {
            const std::unique_ptr<ZipPart> part = zip.open(QString::fromLatin1(name), 100, 1 << 20, 1 << 20);
            return part ? QString::fromUtf8(part->readAll()) : QString();
        };
        const QString sheet = read("xl/worksheets/sheet1.xml");
        // 42070 is the serial of 2015-03-07 in the 1900 system: 2015-01-01 is 42005, and 31 + 28 +
        // 6 days follow. The cell has no t attribute, so it is a number shown as a date through
        // its style, and the pattern accepts any style index.
        QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"B2\" s=\"\\d+\"><v>42070</v></c>")).match(sheet).hasMatch(),
            qPrintable(sheet));
        // As an inline string the telephone keeps its leading zero; as a number it would become
        // 2112345678. In the same way =1+1 has to stand as text and not as an f element, which
        // would make it a formula.
        QVERIFY(sheet.contains(QStringLiteral("t=\"inlineStr\"><is><t>02112345678</t>")));
        QVERIFY(sheet.contains(QStringLiteral("<t>=1+1</t>")));
        // ySplit="1" is the frozen pane that keeps the first row in view while the sheet scrolls.
        QVERIFY(sheet.contains(QStringLiteral("ySplit=\"1\"")));
        // Over the export line's columns, K for the designed eleven.
        const QChar lastColumn(u'A' + RecordFields::ExportCount - 1);
        // The filter ends at row 2 because the sheet holds the header and a single record.
        QVERIFY(sheet.contains(QStringLiteral("<autoFilter ref=\"A1:") + lastColumn + QStringLiteral("2\"/>")));
        const QString styles = read("xl/styles.xml");
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
        QVERIFY(styles.contains(QStringLiteral("<b/>")));
        QVERIFY(styles.contains(QStringLiteral("wrapText=\"1\"")));
    }

    // More rows than a sheet holds continue on the next sheet under the header again, and the
    // import reads them all.
    void longViewsContinueOnTheNextSheet()
    {
        TestDatabase source;
        QVERIFY(source.fill(7));
        const LoadResult loaded = RecordLoader::load(source.records(), ListViews::build(ViewState(), {}, {}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        // The last argument limits the records on a sheet, without counting the header. Seven
        // records at three to a sheet make sheets of 3, 3 and 1.
        QVERIFY(WorkbookExport::writeRows(path, loaded.rows, 3));
        QList<int> rowsPerSheet;
        {
            // Closed before the file is written again: Windows replaces no open file.
            WorkbookReader reader(path);
            QCOMPARE(reader.sheetCount(), 3);
            for (int s = 0; s < 3; ++s) {
                int rows = 0;
                // The comma expression counts the row and then returns true, which tells the
                // reader to go on; returning the count itself would also compile but blur the two
                // meanings.
                QCOMPARE(reader.readSheet(s, 11, [&](int, std::vector<QString> &) { return ++rows, true; }),
                    WorkbookReader::Status::Ok);
                rowsPerSheet << rows;
            }
        }
        // Each sheet has one row more than its records because the header is repeated: 3 + 1, 3 +
        // 1 and 1 + 1.
        QCOMPARE(rowsPerSheet, (QList<int> { 4, 4, 2 }));
        // Exactly full: no empty sheet after the last.
        QVERIFY(WorkbookExport::writeRows(path, loaded.rows, 7));
        // The reader is a temporary that is gone at the end of this statement, so the file is
        // closed before the next line writes it again. That last export goes back to three records
        // a sheet, to give the import several sheets to read.
        QCOMPARE(WorkbookReader(path).sheetCount(), 1);
        QVERIFY(WorkbookExport::writeRows(path, loaded.rows, 3));

        TestDatabase target;
        // Seven added and none failed shows that the headers of the second and third sheets were
        // recognised as headers; taken for records, they would have raised one of the first two
        // counts.
        QCOMPARE(importFile(target.records(), path).counts, QStringLiteral("7 0 0 0"));
        QCOMPARE(target.rows(QStringLiteral("select yps,tel from main_qzpt_com order by yps")),
            source.rows(QStringLiteral("select yps,tel from main_qzpt_com order by yps")));
    }

    // Cells as other programs write them: shared and inline strings, rich text, numbers, dates in
    // both date systems, formulas by their cached value, booleans, cells left out or without a
    // reference, a merged cell's empty neighbours.
    void readsCellsAsSpreadsheetsWriteThem_data()
    {
        QTest::addColumn<QByteArray>("cells"); // row 2's cells
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("stored"); // addtime|zt|yys|yps|tel|msr|yndg|bs|yngs
        QTest::addColumn<bool>("doctype"); // read by the general XML reader rather than the scanner
        // One sheet row and the record it has to become. Everything else in the workbook is the
        // same for all cases, apart from the date system, which is set for each.
        struct Case {
            const char *name;
            QByteArray cells;
            bool date1904;
            QString stored;
        };
        // The same day appears under two serials: 42070 in the 1900 system and 40608 in the 1904
        // system, which starts 1462 days later. 1.3800138001E10 has to become the digits
        // 13800138001. In the case without references, each cell takes the column after the one
        // before, so 赵六 as the sixth cell lands in F, and _x0030_01 is the escape for the
        // character 0 followed by 01, giving 001. A flag left out of the row is stored as 否.
        const Case cases[] = {
            { "shared strings, a number telephone, a date cell",
                QByteArray(
                    "<c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" s=\"1\"><v>42070</v></c>"
                    "<c r=\"D2\" t=\"s\"><v>1</v></c><c r=\"F2\" t=\"s\"><v>2</v></c><c r=\"G2\"><v>13800138000</v></c>"
                    "<c r=\"I2\" t=\"s\"><v>3</v></c><c r=\"J2\" t=\"s\"><v>4</v></c>"),
                false, QStringLiteral("2015-03-07|张三||张三|13800138000||是|一\r\n二|否") },
            { "1904 date system, custom date format, exponent telephone",
                QByteArray("<c r=\"B2\" s=\"2\"><v>40608</v></c><c r=\"F2\" t=\"inlineStr\"><is><t>李四</t></is></c>"
                           "<c r=\"G2\"><v>1.3800138001E10</v></c>"),
                true, QStringLiteral("2015-03-07|||李四|13800138001||否||否") },
            { "date typed as text, formula results cached, a boolean",
                QByteArray(
                    "<c r=\"B2\" t=\"str\"><f>TEXT(1,\"y\")</f><v>2015-03-07</v></c>"
                    "<c r=\"D2\"><f>1+1</f><v>2</v></c><c r=\"F2\" "
                    "t=\"inlineStr\"><is><r><t>王</t></r><r><rPr><b/></rPr><t>五</t></r></is></c>"
                    "<c r=\"G2\" t=\"str\"><f>\"0\"&amp;\"21\"</f><v>021</v></c><c r=\"H2\" t=\"b\"><v>1</v></c>"),
                false, QStringLiteral("2015-03-07|2||王五|021|TRUE|否||否") },
            { "cells without references follow one another; styled empty cells are empty",
                QByteArray(
                    "<c t=\"inlineStr\"><is><t>3月份</t></is></c><c s=\"1\"><v>1</v></c><c/><c s=\"3\"/>"
                    "<c/><c t=\"inlineStr\"><is><t>赵六</t></is></c><c t=\"inlineStr\"><is><t>_x0030_01</t></is></c>"),
                false, QStringLiteral("1900-01-01|||赵六|001||否||否") },
            { "prefixed elements, entities, CDATA and comments",
                QByteArray("<c r=\"B2\" t=\"inlineStr\"><is><t>2015-03-07</t></is></c><x:c r=\"D2\" "
                           "t=\"inlineStr\"><x:is><x:t>&lt;&amp;&#x4E00;&#13;</x:t></x:is></x:c><!-- a note -->"
                           "<c r='F2' t='inlineStr'><is><t><![CDATA[a<b]]></t></is></c><c r=\"G2\" "
                           "t=\"str\"><v>1&gt;0</v></c>"),
                false, QStringLiteral("2015-03-07|<&一\r||a<b|1>0||否||否") },
        };
        // Every case runs twice, with and without a document type in the sheet. The expected
        // record is the same both times, so the two ways of reading a sheet are held to one
        // result.
        for (const bool doctype : { false, true }) {
            for (const Case &c : cases) {
                QTest::newRow(qPrintable(
                    QString::fromUtf8(c.name) + (doctype ? QStringLiteral(", general XML reader") : QString())))
                    << c.cells << c.date1904 << c.stored << doctype;
            }
        }
    }
    void readsCellsAsSpreadsheetsWriteThem()
    {
        QFETCH(QByteArray, cells);
        QFETCH(bool, date1904);
        QFETCH(QString, stored);
        QFETCH(bool, doctype);
        // The entries are addressed by position. Entry 2 is rich text whose two runs must join to
        // 张三; entry 3 has a phonetic hint in rPh that must not become part of 是; entry 4 holds a
        // line feed, which the store keeps as CRLF, so the case with shared strings expects a CRLF
        // in its remark.
        const QByteArray strings
            = "<si><t>远帆</t></si><si><t>张三</t></si><si><r><t>张</t></r><r><t>三</t></r></si>"
              "<si><t>是</t><rPh><t>しー</t></rPh></si><si><t xml:space=\"preserve\">一\n二</t></si>";
        // A cell's s counts within cellXfs: 1 is the built-in date format 14, 2 the custom format
        // 164 with year, month and day, and 3 the format [h]:mm. The xf in cellStyleXfs is there
        // to be passed over; if it were counted, every index would move by one and s="1" would
        // mean the plain number format, leaving 42070 as a number.
        const QByteArray styles
            = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
              "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/></numFmts>"
              "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
              "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf "
              "numFmtId=\"165\"/></cellXfs>";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
        // Row 9 holds a single cell in column Z, beyond the header's columns. It must not turn
        // into a record, and the expected count of one added and none failed shows that.
        QVERIFY(writeZip(path,
            workbookParts(
                { headerRow() + "<row r=\"2\">" + cells + "</row><row r=\"9\"><c r=\"Z9\"><v>5</v></c></row>" },
                strings, styles, date1904, doctype)));
        TestDatabase t;
        const Imported imported = importFile(t.records(), path);
        QCOMPARE(imported.result.refusal, QString());
        QCOMPARE(imported.counts, QStringLiteral("1 0 0 0"));
        QCOMPARE(t.rows(QString::fromLatin1(allColumns)), QStringList { stored });
    }

    // Files that are no workbook of ours: each is refused as what it is, and nothing is stored.
    void refusesBadWorkbooks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("refusal");
        const QString damaged = QStringLiteral("这个工作簿已损坏或不完整，无法导入。");
        // The outcome shared by every case but the header alone, passed as an int like the column
        // that carries it.
        const int refused = int(CsvImport::Outcome::NotAnExportFile);
        QTest::newRow("a zip that holds no workbook") << QStringLiteral(
            "zip") << refused << QStringLiteral("这个文件是压缩文件，但不是Excel工作簿（.xlsx），无法导入。");
        QTest::newRow("a truncated workbook") << QStringLiteral("truncated") << refused << damaged;
        QTest::newRow("a damaged sheet") << QStringLiteral("flipped") << refused << damaged;
        QTest::newRow("a sheet that is no XML") << QStringLiteral("badxml") << refused << damaged;
        QTest::newRow("a workbook without a sheet") << QStringLiteral("nosheet") << refused << QString();
        QTest::newRow("an empty sheet") << QStringLiteral("empty") << refused << QString();
        QTest::newRow("another program's sheet") << QStringLiteral("foreign") << refused << QString();
        // A header without records is still a file of ours, so the import finishes with nothing
        // added instead of refusing it.
        QTest::newRow("the header alone") << QStringLiteral("header") << int(CsvImport::Outcome::Finished) << QString();
        QTest::newRow("a zip bomb in the shared strings")
            << QStringLiteral("stringbomb") << refused
            << QStringLiteral("这个工作簿解压后的数据大得异常（可能是恶意文件），已拒绝导入。");
        QTest::newRow("a zip bomb") << QStringLiteral("bomb") << refused
                                    << QStringLiteral("这个工作簿解压后的数据大得异常（可能是恶意文件），已拒绝导入。");
    }
    void refusesBadWorkbooks()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xlsx"));
        // A row that would import well under the right header. Where it follows something bad, an
        // empty store shows that the file was refused as a whole and not merely found to hold no
        // records.
        const QByteArray row2 = "<row r=\"2\"><c r=\"F2\" t=\"inlineStr\"><is><t>张三</t></is></c></row>";
        if (kind == QLatin1String("zip")) {
            QVERIFY(writeZip(path, { { QStringLiteral("readme.txt"), "hello" } }));
        } else if (kind == QLatin1String("truncated") || kind == QLatin1String("flipped")) {
            // 1998 rows with numbers that differ from one to the next keep the sheet from packing
            // down too far: the damaged byte is placed 2000 bytes behind the part's name and must
            // still fall within its packed data.
            QByteArray sheet = headerRow();
            for (int i = 2; i < 2000; ++i)
                sheet += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"F" + QByteArray::number(i)
                    + "\" t=\"inlineStr\"><is><t>应聘者" + QByteArray::number(i * 7919) + "</t></is></c></row>";
            QVERIFY(writeZip(path, workbookParts({ sheet })));
            QByteArray bytes = fileBytes(path);
            if (kind == QLatin1String("truncated")) {
                // A zip's directory stands at its end, so cutting off the last third removes it
                // along with some of the packed data.
                bytes.truncate(bytes.size() * 2 / 3);
            } else {
                // A byte in the middle of the sheet's packed data.
                const qsizetype at = bytes.indexOf("xl/worksheets/sheet1.xml") + 2000;
                // The first place where the full name appears is the part's local header, which
                // comes right before its data; the directory repeats the name further back. The
                // XOR with a value other than 0 is certain to change the byte, whatever it was.
                bytes[at] = char(bytes[at] ^ 0x55);
            }
            QVERIFY(writeBytes(path, bytes));
        } else if (kind == QLatin1String("badxml")) {
            // The v element is never closed before the cell's end tag, so the part unpacks without
            // an error and fails as XML.
            QVERIFY(writeZip(path, workbookParts({ headerRow() + "<row r=\"2\"><c r=\"A2\"><v>1</c></row>" })));
        } else if (kind == QLatin1String("nosheet")) {
            QVERIFY(writeZip(path, workbookParts({})));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(writeZip(path, workbookParts({ QByteArray() })));
        } else if (kind == QLatin1String("foreign")) {
            // The first row is a heading, but not the export's, and the row below it has the same
            // form as ours. The header must therefore decide, not the look of the data.
            QVERIFY(writeZip(path,
                workbookParts(
                    { QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>") + row2 })));
        } else if (kind == QLatin1String("header")) {
            QVERIFY(writeZip(path, workbookParts({ headerRow() })));
        } else if (kind == QLatin1String("stringbomb")) {
            // The 256 MiB of blanks follow a complete first entry, and the sheet itself stays
            // small. The limit on unpacked data must therefore hold for the shared strings too,
            // not for the sheets alone.
            QVERIFY(writeZip(
                path, workbookParts({ headerRow() + row2 }, "<si><t>张三</t></si>" + QByteArray(256 << 20, ' '))));
        } else if (kind == QLatin1String("bomb")) {
            // A sheet of a few hundred kilobytes that unpacks to a quarter of a gigabyte of blanks.
            QVERIFY(writeZip(path, workbookParts({ headerRow() + QByteArray(256 << 20, ' ') + row2 })));
            // Confirms that the file on disk is small, so its own size cannot be the ground for
            // the refusal; it lies in what the file unpacks to.
            QVERIFY(QFileInfo(path).size() < (2 << 20));
        }
        TestDatabase t;
        const Imported imported = importFile(t.records(), path);
        QCOMPARE(int(imported.result.outcome), outcome);
        QCOMPARE(imported.result.refusal, refusal);
        // Checked for every case: neither a record added nor one counted as failed, and a store
        // left empty. A refusal that came after some rows had been stored would show here.
        QCOMPARE(imported.counts, QStringLiteral("0 0 0 0"));
        QCOMPARE(t.count(), 0);
    }

    // The rows not stored are handed back with the sheet's row, however many lines the remarks
    // before them hold.
    void failedRowsSayTheirSheetRow()
    {
        // Makes a row with its date in B, the name in F and a remark of three lines in J. The row
        // number is free, so a test can leave rows out.
        const auto row = [](int r, const char *date, const char *name) {
            const QByteArray n = QByteArray::number(r);
            return "<row r=\"" + n + "\"><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>" + date + "</t></is></c><c r=\"F"
                + n + "\" t=\"inlineStr\"><is><t>" + name + "</t></is></c><c r=\"J" + n
                + "\" t=\"inlineStr\"><is><t>一\n二\n三</t></is></c></row>";
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
        // Row 3 is left out, row 4 has a date that is none and row 5 a name with an apostrophe.
        // Rows 2 and 6 are added and the other two come back as failures, which gives "2 2 0 0".
        QVERIFY(writeZip(path,
            workbookParts({ headerRow() + row(2, "2015-03-07", "张三") + row(4, "待定", "李四")
                + row(5, "2015-03-08", "O'Neil") + row(6, "2015-03-09", "王五") })));
        TestDatabase t;
        ImportProgress progress;
        std::vector<ImportFailure> failures;
        // Calls ImportFile::run itself, because importFile does not pass on a list for the
        // failures.
        ImportFile::run(t.records(), path, progress, &failures);
        QCOMPARE(counts(progress), QStringLiteral("2 2 0 0"));
        QList<int> rows;
        for (const ImportFailure &f : failures)
            rows << f.line;
        // The numbers are the sheet's own. Counting records would give 3 and 4, as row 3 is
        // absent, and counting lines of text would go further astray with each remark of three
        // lines.
        QCOMPARE(rows, (QList<int> { 4, 5 }));
        // The fields of a failed row keep their columns, counted from 0, so index 5 is column F
        // with the name.
        QCOMPARE(failures.front().fields.value(5), QStringLiteral("李四"));
    }

    // A sheet of 100,000 rows over a shared-strings table, as spreadsheets save one.
    void readsALargeSheetWithSharedStrings()
    {
        constexpr int rows = 100000;
        QByteArray strings;
        QByteArray sheet = headerRow();
        // Every row has a shared string of its own, so the table grows to 100,000 entries and a
        // wrong index would bring up another applicant. The row number is i + 2, since rows count
        // from 1 and the header takes the first.
        for (int i = 0; i < rows; ++i) {
            strings += "<si><t>应聘者" + QByteArray::number(i) + "</t></si>";
            const QByteArray r = QByteArray::number(i + 2);
            sheet += "<row r=\"" + r + "\"><c r=\"B" + r + "\" s=\"1\"><v>" + QByteArray::number(42000 + i % 1000)
                + "</v></c><c r=\"F" + r + "\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c><c r=\"G" + r + "\"><v>"
                + QByteArray::number(13800000000LL + i) + "</v></c></row>";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.xlsx"));
        QVERIFY(writeZip(
            path, workbookParts({ sheet }, strings, "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>")));
        TestDatabase t;
        const Imported imported = importFile(t.records(), path);
        QCOMPARE(imported.counts, QStringLiteral("%1 0 0 0").arg(rows));
        // The last row is traced in full: i = 99999 gives the serial 42000 + 999 = 42999, which is
        // 2017-09-21, the shared string at index 99999, and the telephone 13800000000 + 99999.
        QCOMPARE(t.rows(QStringLiteral("select addtime,yps,tel from main_qzpt_com where yps=?"),
                     { QStringLiteral("应聘者99999") }),
            QStringList { QStringLiteral("2017-09-21|应聘者99999|13800099999") });
    }

    // A sheet of thousands of rows goes to the sink in its order, each row with its number (a row
    // without r counts on from the one before, an empty row is counted and not handed); a sink
    // that says stop, or a shared string that is not there, ends the reading at that row wherever
    // it stands among the rows read ahead.
    void rowsComeInOrderWhereverTheReadingEnds_data()
    {
        QTest::addColumn<int>("stopAt"); // the row at which the sink says stop, 0 for none
        QTest::addColumn<int>("badStringAt"); // the row whose shared string is not there, 0 for none
        QTest::newRow("every row") << 0 << 0;
        QTest::newRow("a stop in the middle") << 3001 << 0;
        QTest::newRow("a stop at the last row") << 6999 << 0;
        QTest::newRow("a shared string that is not there") << 0 << 4097;
        QTest::newRow("a stop before the missing shared string") << 2050 << 4097;
    }
    void rowsComeInOrderWhereverTheReadingEnds()
    {
        QFETCH(int, stopAt);
        QFETCH(int, badStringAt);
        constexpr int rows = 6999;
        const QStringList strings { QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙") };
        QByteArray table;
        for (const QString &text : strings)
            table += "<si><t>" + text.toUtf8() + "</t></si>";
        QByteArray sheet;
        for (int i = 1; i <= rows; ++i) {
            const QByteArray n = QByteArray::number(i);
            // Rows 500, 1000 and so on are empty but carry their number, 13 of them in 6999. The
            // sink must not see them, yet the rows after them must keep the right number.
            if (i % 500 == 0) {
                sheet += "<row r=\"" + n + "\"/>";
                continue;
            }
            // The table has three entries, so index 99 points at nothing. In the other rows i % 3
            // selects the string, which lets the sink work out from the row number what to expect.
            const QByteArray string = QByteArray::number(i == badStringAt ? 99 : i % 3);
            // Every third row leaves out its r and takes its number from the row before it. The
            // first cell holds the true number as text, so the sink can compare it with the number
            // the reader reports.
            sheet += (i % 3 == 0 ? QByteArray("<row>") : "<row r=\"" + n + "\">") + "<c t=\"inlineStr\"><is><t>" + n
                + "</t></is></c><c t=\"s\"><v>" + string + "</v></c></row>";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
        QVERIFY(writeZip(path, workbookParts({ sheet }, table)));
        WorkbookReader reader(path);
        // The status is Ok even in the cases with a missing shared string: the bad index comes to
        // light when its row is read, not when the workbook is opened.
        QCOMPARE(reader.status(), WorkbookReader::Status::Ok);
        QList<int> handed;
        // Collects the result of the comparisons for a check after the reading, because QVERIFY
        // returns without a value and so cannot stand in a lambda that has to return a bool.
        bool cellsRight = true;
        const WorkbookReader::Status status = reader.readSheet(0, 2, [&](int row, std::vector<QString> &cells) {
            handed.append(row);
            cellsRight = cellsRight && cells[0] == QString::number(row) && cells[1] == strings[row % 3];
            return row != stopAt;
        });
        // The reading is damaged when it gets as far as the bad row. With a stop at 2050 and the
        // bad string at 4097 the sink ends it earlier and the status is Ok, even if the reader has
        // already looked further ahead.
        QCOMPARE(status, badStringAt && (!stopAt || stopAt > badStringAt) ? WorkbookReader::Status::Damaged
                                                                           : WorkbookReader::Status::Ok);
        QList<int> expected;
        // The last row the sink may see: the row of the stop itself, or the one before the bad
        // string, or the last of the sheet. For a bad string at 4097 that is 4096, and without the
        // 8 empty rows up to there 4088 rows are handed over.
        const int last = stopAt ? stopAt : badStringAt ? badStringAt - 1 : rows;
        for (int i = 1; i <= last; ++i) {
            if (i % 500 != 0)
                expected.append(i);
        }
        QCOMPARE(handed, expected);
        QVERIFY(cellsRight);
    }

    // The cells made here take the forms libxlsxwriter gives the same texts and dates, whether
    // set one row at a time or by rows made on several threads: escapes, control characters,
    // spaces kept at either end, line breaks, date serials on both sides of 1900's false leap day.
    void writesCellsAsLibxlsxwriterDoes()
    {
        // The text _x0041_ has the form of an escape for the letter A, so it has to be escaped
        // itself to come back as typed. The text ]]> may not stand in XML with its bracket
        // unescaped, and spaces at the edges need the attribute that preserves them.
        const QList<QByteArray> texts { "a<&>b\"'c", " lead", "trail ", "\tx", "x\n", "\nx", "_x0041_",
            "\x01\x1f\r\x7f", "第一行\n第二行", "]]>", "😀𠀀" };
        // The serials are 1, 61, 43890 and 2958465. The number 60 belongs to 29 February 1900, a
        // day that never was, so a writer that forgot to skip it would have 1 March 1900 wrong by
        // one.
        const int dates[][3] = { { 1900, 1, 1 }, { 1900, 3, 1 }, { 2020, 2, 29 }, { 9999, 12, 31 } };
        QTemporaryDir dir;

        const QString theirs = dir.filePath(QStringLiteral("theirs.xlsx"));
        lxw_workbook_options options {};
        // In this mode libxlsxwriter writes strings into the cells instead of a shared table, the
        // form that can be compared with ours. It also requires the rows in ascending order, which
        // the loops below keep: the header, then the texts, then the dates.
        options.constant_memory = LXW_TRUE;
        const QByteArray folder = QFile::encodeName(dir.path());
        // The option is a bare pointer to the folder's bytes, so they are kept in a named variable
        // and not in a temporary that would be gone after this statement.
        options.tmpdir = const_cast<char *>(folder.constData());
        lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(theirs).constData(), &options);
        QVERIFY(workbook);
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, "s");
        worksheet_write_string(sheet, 0, 0, "h", nullptr);
        worksheet_write_string(sheet, 0, 1, "d", nullptr);
        for (int i = 0; i < texts.size(); ++i)
            worksheet_write_string(sheet, lxw_row_t(i + 1), 0, texts[i].constData(), nullptr);
        for (int i = 0; i < 4; ++i) {
            lxw_datetime when { dates[i][0], uint8_t(dates[i][1]), uint8_t(dates[i][2]), 0, 0, 0 };
            worksheet_write_datetime(sheet, lxw_row_t(texts.size() + 1 + i), 1, &when, nullptr);
        }
        // workbook_close writes the file and frees the workbook, so the sheet can be read from
        // here on, and the workbook pointer must not be used again.
        QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
        const QList<QByteArray> expected = cellsOf(partOf(theirs, QStringLiteral("xl/worksheets/sheet1.xml")));
        // Two header cells, eleven texts and four dates make 17. The check guards the comparison
        // below against two lists that agree because both are too short.
        QCOMPARE(expected.size(), texts.size() + 6);

        const std::vector<WorkbookWriter::Column> columns { { QStringLiteral("h") },
            { QStringLiteral("d"), WorkbookWriter::Style::Date } };
        // The second round writes over the first round's file. That works because the writer and
        // the archive opened by partOf are both closed by then.
        for (const bool onThreads : { false, true }) {
            const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
            WorkbookWriter writer(ours, QStringLiteral("s"), columns);
            // The parameter is generic because the lambda is called with the writer itself when
            // rows are set one at a time, and with the cells of a single row when they are made on
            // threads; both offer setText and setDate. Each row fills one of its two columns, and
            // the other must give no cell at all, just as in the file from libxlsxwriter.
            const auto fill = [&](int row, auto &cells) {
                if (row < texts.size()) {
                    cells.setText(0, texts[row]);
                } else {
                    const int *date = dates[row - texts.size()];
                    cells.setDate(1, date[0], date[1], date[2]);
                }
            };
            if (onThreads) {
                QVERIFY(writer.writeRows(int(texts.size()) + 4, fill));
            } else {
                for (int row = 0; row < texts.size() + 4; ++row) {
                    fill(row, writer);
                    QVERIFY(writer.endRow());
                }
            }
            // finish completes the file, so it has to come before the sheet is unpacked for the
            // comparison.
            QVERIFY(writer.finish());
            QCOMPARE(cellsOf(partOf(ours, QStringLiteral("xl/worksheets/sheet1.xml"))), expected);
        }
    }

    // Rows set one at a time and rows made on threads in runs follow one another in their order
    // across full sheets, each sheet with its header, its autofilter to its last row and the rows'
    // heights for their lines; the packed sheets check out against their CRCs as they are read.
    void rowsOnThreadsKeepTheirOrderAcrossSheets()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("行.xlsx"));
        const std::vector<WorkbookWriter::Column> columns { { QStringLiteral("编号") },
            { QStringLiteral("备注"), WorkbookWriter::Style::WrappedText } };
        // Records on a sheet, without the header. The 7 + 6000 + 3 = 6010 rows fill two sheets and
        // put 1010 on a third. The seven rows in front make the run on threads begin inside a
        // sheet and cross the borders at 2500 and 5000.
        constexpr int sheetRows = 2500;
        constexpr int before = 7;
        constexpr int onThreads = 6000;
        constexpr int after = 3;
        // Rows divisible by 97 get three lines, the others between 0 and 12 repeats of one word,
        // so that rows differ in length and some remarks are empty. The result depends on the row
        // number alone, which makes the function fit to be called from several threads at once.
        const auto remark = [](int row) {
            return row % 97 == 0 ? QByteArray("甲\n乙\n丙") : QByteArray("备注").repeated(row % 13);
        };
        {
            WorkbookWriter writer(path, QStringLiteral("表"), columns, sheetRows);
            for (int row = 0; row < before; ++row) {
                writer.setText(0, QByteArray::number(row));
                writer.setText(1, remark(row));
                QVERIFY(writer.endRow());
            }
            // The row passed in counts from 0 within this run, so before is added to get the
            // number across the workbook. The callback may run on several threads: it reads
            // constants and writes to the cells it was handed, and has to stay free of shared
            // state.
            QVERIFY(writer.writeRows(onThreads, [&](int row, WorkbookWriter::RowCells &cells) {
                cells.setText(0, QByteArray::number(before + row));
                cells.setText(1, remark(before + row));
            }));
            // These rows set no remark, and the reading below expects it empty. Text left over in
            // the writer from an earlier row would be noticed there.
            for (int row = before + onThreads; row < before + onThreads + after; ++row) {
                writer.setText(0, QByteArray::number(row));
                QVERIFY(writer.endRow());
            }
            QVERIFY(writer.finish());
        }
        constexpr int total = before + onThreads + after;
        int next = 0;
        {
            WorkbookReader reader(path);
            QCOMPARE(reader.status(), WorkbookReader::Status::Ok);
            QCOMPARE(reader.sheetCount(), 3);
            for (int s = 0; s < 3; ++s) {
                // The header opens each sheet and is checked without being counted, while next
                // runs on across the sheets. A row that does not match returns false, which ends
                // the sheet with the status still Ok; the rows left unread then make next fall
                // short of the total.
                QCOMPARE(reader.readSheet(s, 2,
                             [&](int row, std::vector<QString> &cells) {
                                 if (row == 1)
                                     return cells[0] == QStringLiteral("编号");
                                 const bool expected = cells[0] == QString::number(next)
                                     && cells[1] == QString::fromUtf8(next < before + onThreads ? remark(next) : "");
                                 ++next;
                                 return expected;
                             }),
                    WorkbookReader::Status::Ok);
            }
        }
        QCOMPARE(next, total);
        const QByteArray second = partOf(path, QStringLiteral("xl/worksheets/sheet2.xml"));
        // 2500 rows and the header make 2501.
        QVERIFY(second.contains("<autoFilter ref=\"A1:B2501\"/>"));
        // The second sheet begins with row 2500; its rows of three lines stand taller.
        const int tall = 97 * 26;
        // Row 97 * 26 = 2522 has a remark of three lines and is the 23rd record of the second
        // sheet. Below the header it stands in sheet row 2522 - 2500 + 2 = 24, with a height of 45
        // points for its three lines.
        const QByteArray tallRow = "<row r=\"" + QByteArray::number(tall - sheetRows + 2) + "\" ht=\"45\" customHeight=\"1\">";
        QVERIFY(second.contains(tallRow));
        // The header plus 6010 - 5000 = 1010 records, so 1011 row elements.
        QCOMPARE(partOf(path, QStringLiteral("xl/worksheets/sheet3.xml")).count("<row "), 1 + total - 2 * sheetRows);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("行.xlsx") });
    }

    // LibreOffice Calc, an independent reader: our workbook's telephones keep their zeros, and
    // 日期 is a date cell shown as yyyy-mm-dd.
    void calcReadsOurWorkbook()
    {
        // The search goes through the PATH. A skip is reported with its reason, so a run without
        // Calc can be told from one in which it read the workbook.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice Calc (soffice) is not installed: the workbook was not read by a spreadsheet");
        TestDatabase source;
        for (const TestRecord &r : awkwardRecords())
            source.insert(r);
        const LoadResult loaded = RecordLoader::load(source.records(), ListViews::build(ViewState(), {}, {}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ours.xlsx"));
        QVERIFY(WorkbookExport::writeRows(path, loaded.rows));
        // In Calc's CSV options 44 and 34 are the character codes of comma and quote, 76 stands
        // for UTF-8 and 1 for the first line. Cells are saved as shown by default, so the date
        // comes out in the form its cell style gives it.
        const QString shown = convertWithCalc(
            soffice, path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false"), dir.path());
        QVERIFY(!shown.isEmpty());
        const QString text = QString::fromUtf8(fileBytes(shown));
        QVERIFY2(text.startsWith(CsvFormat::headerText()), qPrintable(text));
        // The cell with =1+1 comes back as these characters and not as 2, which shows that Calc
        // took it for text, and the telephone still has its leading zero. Quotes are doubled and
        // the remark is quoted because of its line break.
        QVERIFY(text.contains(QStringLiteral(
            "3月份,2015-03-07,周六,\"远帆,分公司\",\"\"\"小李\"\"\",张三,02112345678,=1+1,是,\"第一行\n第二行\",否")));
        // As a number, these 18 digits would be rounded, since a double holds about 15 to 17 of
        // them.
        QVERIFY(text.contains(QStringLiteral(",110101199003071234,")));
        QVERIFY(text.contains(QStringLiteral(",00123,1.5E3,")));
        // Calc names the next conversion ours.csv too. With the first result still there, a second
        // run that wrote nothing would pass for a success.
        QFile::remove(shown);
        // The two added options turn off saving cells as shown and saving formulas, so this time
        // the stored values are written.
        const QString values = convertWithCalc(soffice, path,
            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,false,false"), dir.path());
        QVERIFY(!values.isEmpty());
        const QString valueText = QString::fromUtf8(fileBytes(values));
        // Written as values, Calc gives a date cell's value in its ISO form between quotes, where a
        // text cell of the same characters would stand bare.
        QVERIFY2(valueText.contains(QStringLiteral("3月份,\"2015-03-07\",周六,")), qPrintable(valueText));
    }

    // LibreOffice Calc, an independent writer: a workbook that Calc makes from our CSV export, and
    // one that it saves from a sheet typed anew with the header, import as the CSV does.
    void importsWorkbooksCalcWrote_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("from the CSV, its columns read as text and 日期 as a date") << QStringLiteral("csv-text");
        QTest::newRow("from the CSV as Calc guesses (telephones without zeros)") << QStringLiteral("csv-guessed");
        QTest::newRow("a new sheet typed with the header") << QStringLiteral("typed");
    }
    void importsWorkbooksCalcWrote()
    {
        QFETCH(QString, source);
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice Calc (soffice) is not installed: no workbook of another program was imported");
        QTemporaryDir dir;
        TestDatabase records;
        QList<TestRecord> list = awkwardRecords();
        // In this case Calc turns telephones into numbers, which would drop leading zeros and
        // round the 18 digits. The records get numbers of 11 digits that survive it, so that the
        // workbook can still be held against the CSV.
        if (source == QLatin1String("csv-guessed")) {
            list[0].tel = QStringLiteral("13800138000");
            list[1].tel = QStringLiteral("13912345678");
            list[2].tel = QStringLiteral("15000000001");
            // Calc would take 1.5E3 for the number 1500 and =1+1 for a formula.
            list[0].msr = QStringLiteral("刘经理");
            list[2].msr = QStringLiteral("陈经理");
        }
        for (const TestRecord &r : list)
            records.insert(r);
        const LoadResult loaded = RecordLoader::load(records.records(), ListViews::build(ViewState(), {}, {}));
        // The CSV made here is used twice: recoded for Calc to turn into a workbook, and imported
        // as it is to give the expected result.
        const QString csv = dir.filePath(QStringLiteral("export.csv"));
        QVERIFY(ExportFile::writeRows(csv, loaded.rows));

        QString workbook;
        if (source == QLatin1String("typed")) {
            // The sheet a person types: the header, a date, a telephone typed as a number, a formula.
            QString cells;
            // The names are escaped before they go into the XML, so a name with an ampersand or an
            // angle bracket would not break the document.
            for (const QString &name : CsvFormat::headerText().split(QLatin1Char(',')))
                cells += QStringLiteral(
                    "<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
                             .arg(name.toHtmlEscaped());
            QString row = QStringLiteral(
                "<table:table-cell/><table:table-cell office:value-type=\"date\" office:date-value=\"2015-03-07\" "
                "table:style-name=\"ce1\"><text:p>2015-03-07</text:p></table:table-cell>"
                "<table:table-cell/><table:table-cell table:formula=\"of:=1+1\" office:value-type=\"float\" "
                "office:value=\"2\"><text:p>2</text:p></table:table-cell>"
                "<table:table-cell/><table:table-cell "
                "office:value-type=\"string\"><text:p>张三</text:p></table:table-cell>"
                "<table:table-cell office:value-type=\"float\" "
                "office:value=\"13800138000\"><text:p>13800138000</text:p></table:table-cell>"
                "<table:table-cell/><table:table-cell "
                "office:value-type=\"string\"><text:p>是</text:p></table:table-cell>"
                "<table:table-cell "
                "office:value-type=\"string\"><text:p>一</text:p><text:p>二</text:p></table:table-cell>");
            // A flat OpenDocument sheet, one XML file that Calc opens as it would a saved one. The
            // style ce1 gives the date cell a format of year, month and day, so that Calc writes
            // it to the workbook as a date and not as a bare number. Both placeholders are filled
            // in one call, so a percent sign in the first text cannot be taken for the second.
            const QString fods = QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
                "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
                "<office:automatic-styles><number:date-style style:name=\"N1\"><number:year "
                "number:style=\"long\"/><number:text>-</number:text>"
                "<number:month number:style=\"long\"/><number:text>-</number:text><number:day "
                "number:style=\"long\"/></number:date-style>"
                "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
                "style:data-style-name=\"N1\"/></office:automatic-styles>"
                "<office:body><office:spreadsheet><table:table "
                "table:name=\"名单\"><table:table-row>%1</table:table-row>"
                "<table:table-row>%2</table:table-row></table:table></office:spreadsheet></office:body></"
                "office:document>")
                                     .arg(cells, row);
            const QString typed = dir.filePath(QStringLiteral("typed.fods"));
            QVERIFY(writeBytes(typed, fods.toUtf8()));
            workbook = convertWithCalc(soffice, typed, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), dir.path());
            QVERIFY(!workbook.isEmpty());
            TestDatabase target;
            const Imported imported = importFile(target.records(), workbook);
            QCOMPARE(imported.result.refusal, QString());
            QCOMPARE(imported.counts, QStringLiteral("1 0 0 0"));
            // The formula arrives as its result 2, the telephone without an exponent, and the two
            // paragraphs as two lines joined by a CRLF.
            QCOMPARE(target.rows(QString::fromLatin1(allColumns)),
                QStringList { QStringLiteral("2015-03-07|2||张三|13800138000||是|一\r\n二|否") });
            // The typed sheet has its own expectation and ends here; what follows compares with
            // the import of the CSV.
            return;
        }

        // Calc reads the CSV as UTF-8 text; with the text import's column types, or as it guesses.
        QStringDecoder fromGbk("GB18030");
        // The export is GB18030, while the filter options tell Calc to expect UTF-8, so the text
        // is recoded first. The copy has a name of its own, which keeps the original export for
        // the import below.
        const QString utf8Csv = dir.filePath(QStringLiteral("calc.csv"));
        QVERIFY(writeBytes(utf8Csv, QString(fromGbk.decode(fileBytes(csv))).toUtf8()));
        // Pairs of column and type: 5 reads column 2 as a date with the year first, and 2 reads
        // the others as text, which keeps leading zeros. Left empty, the option lets Calc guess
        // each column.
        const QString types = source == QLatin1String("csv-text")
            ? QStringLiteral("1/2/2/5/3/2/4/2/5/2/6/2/7/2/8/2/9/2/10/2/11/2")
            : QString();
        workbook = convertWithCalc(soffice, utf8Csv, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), dir.path(),
            QStringLiteral("Text - txt - csv (StarCalc):44,34,76,1,") + types);
        QVERIFY(!workbook.isEmpty());

        TestDatabase fromCsv;
        ImportProgress csvProgress;
        // The import of the original CSV is the yardstick: the workbook that Calc made has to give
        // the same counts and the same rows, whatever form Calc chose for its cells.
        QCOMPARE(CsvImport::run(fromCsv.records(), fileBytes(csv), csvProgress), CsvImport::Outcome::Finished);
        TestDatabase fromWorkbook;
        const Imported imported = importFile(fromWorkbook.records(), workbook);
        QCOMPARE(imported.result.refusal, QString());
        QCOMPARE(imported.counts, counts(csvProgress));
        QCOMPARE(fromWorkbook.rows(QString::fromLatin1(allColumns)), fromCsv.rows(QString::fromLatin1(allColumns)));
    }
};

// A main function with a core application and no GUI, so the tests run without a display. The moc
// file is included after it because a class with Q_OBJECT that is defined in a .cpp needs its
// generated code in the same unit.
QTEST_GUILESS_MAIN(WorkbookTest)
#include "WorkbookTest.moc"
