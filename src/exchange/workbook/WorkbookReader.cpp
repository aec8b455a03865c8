#include "WorkbookReader.h"

#include "SheetScanner.h"
#include "ZipArchive.h"
#include "ZipPart.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <chrono>
#include <cmath>
#include <deque>
#include <future>

namespace {

using Status = WorkbookReader::Status;

// Where a part's relationships are kept: xl/workbook.xml's in xl/_rels/workbook.xml.rels.
QString relationsOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship's target, relative to the folder of the part it belongs to or absolute from the
// zip's root.
QString resolve(const QString &part, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList path = part.split(QLatin1Char('/'));
    path.removeLast();
    for (const QString &step : target.split(QLatin1Char('/'))) {
        if (step == QLatin1String(".."))
            path.removeLast();
        else if (step != QLatin1String("."))
            path.append(step);
    }
    return path.join(QLatin1Char('/'));
}

// Texts in a workbook write characters that XML cannot hold as _xHHHH_ (_x000D_ a carriage
// return, _x005F_ the underscore that would otherwise start such a sequence).
QString unescape(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// Whether a number format shows a date: its codes outside quotes, brackets and escapes hold a
// year or a day (a time alone is no date).
bool isDateFormat(const QString &code)
{
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (bracket) {
            bracket = c != u']';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'y' || c == u'Y' || c == u'd' || c == u'D') {
            return true;
        } else if (c == u';') {
            break; // the format of positive numbers decides
        }
    }
    return false;
}

// The built-in formats that show a date: m/d/yy and its kind, and the East Asian date formats.
bool isBuiltInDate(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36)
        || (id >= 50 && id <= 54) || id == 57 || id == 58;
}

// A column's index from a cell reference such as "B12" (B: 1); -1 when it holds no letters.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char16_t c = reference[i].unicode();
        if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            column = column * 26 + (c - u'a' + 1);
        else
            break;
        if (column > (1 << 20))
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

}

struct WorkbookReader::Private {
    ZipArchive zip;
    Status status = Status::Ok;
    bool date1904 = false;
    QStringList sheets; // the parts of the worksheets, in order
    std::vector<QString> strings;
    std::vector<bool> dateStyles; // by the cell's style index
    qint64 sheetsRead = 0; // of the sheets read to their end, the bytes the zip gives for them
    const ZipPart *reading = nullptr; // the sheet being read the fast way

    explicit Private(const QString &path)
        : zip(path)
    {
    }

    // Reads a whole part with handle, which is given the reader at each start of an element.
    Status readPart(const QString &name, const std::function<bool(QXmlStreamReader &)> &handle, bool needed,
        qint64 maximum = MaximumPart);
    void open();
    QString dateText(double serial) const;
    QString numberText(const QString &value, bool date) const;

    struct RowCells;
    struct Piece;
    static constexpr size_t ReadingThreads = 4; // pieces read at once
};

// The texts of a row's first cells, as its cells are read.
struct WorkbookReader::Private::RowCells {
    const Private &d;
    std::vector<QString> cells;
    int nextColumn = 0;
    bool filled = false; // a cell holds a text
    bool damaged = false; // a shared string that is not there

    RowCells(const Private &d, int columns)
        : d(d)
        , cells(static_cast<size_t>(columns))
    {
    }

    void add(int reference, SheetScanner::Kind kind, int style, const QString &value)
    {
        const int column = reference >= 0 ? reference : nextColumn;
        nextColumn = column + 1;
        if (column >= int(cells.size()))
            return;
        QString text;
        switch (kind) {
        case SheetScanner::Kind::Shared: {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            if (!ok || index < 0 || size_t(index) >= d.strings.size()) {
                damaged = true;
                return;
            }
            text = d.strings[size_t(index)];
            break;
        }
        case SheetScanner::Kind::Inline:
        case SheetScanner::Kind::String:
        case SheetScanner::Kind::Error:
            text = unescape(value);
            break;
        case SheetScanner::Kind::Boolean:
            text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        case SheetScanner::Kind::Date:
            text = value.left(10); // ISO 8601: the date before any time
            break;
        case SheetScanner::Kind::Number: {
            const bool date = style >= 0 && size_t(style) < d.dateStyles.size() && d.dateStyles[size_t(style)];
            text = d.numberText(value, date);
            break;
        }
        }
        if (!text.isEmpty()) {
            cells[size_t(column)] = std::move(text);
            filled = true;
        }
    }

    void clear()
    {
        for (QString &cell : cells)
            cell.clear();
        nextColumn = 0;
        filled = false;
    }
};

// A run of a sheet's rows as the scanner found them, and then as read into cells.
struct WorkbookReader::Private::Piece {
    static constexpr qsizetype Bytes = 1 << 20;
    static constexpr size_t Rows = 2048;

    struct Row {
        int number = 0; // 0 where the row has no r
        bool filled = false;
        bool damaged = false; // broken XML in it, or a shared string that is not there
        std::vector<QString> cells;
    };

    QByteArray bytes; // the rows' contents one after another
    std::vector<std::pair<int, qsizetype>> rows; // each row's number and where its content ends
    std::vector<Row> read;

    void add(int number, QByteArrayView content)
    {
        bytes.append(content);
        rows.emplace_back(number, bytes.size());
    }
    bool full() const { return bytes.size() >= Bytes || rows.size() >= Rows; }

    // The rows' cells; the first damaged row is the last.
    void readCells(const Private &d, int columns)
    {
        RowCells row(d, columns);
        const SheetScanner::CellHandler cell = [&](int reference, SheetScanner::Kind kind, int style,
                                                   const QString &value) { row.add(reference, kind, style, value); };
        read.reserve(rows.size());
        qsizetype start = 0;
        for (const auto &[number, end] : rows) {
            const bool broken = SheetScanner::readRow(QByteArrayView(bytes).sliced(start, end - start), cell)
                != SheetScanner::Result::Ok;
            start = end;
            Row &out = read.emplace_back();
            out.number = number;
            out.filled = row.filled;
            out.damaged = broken || row.damaged;
            if (out.damaged)
                break;
            if (row.filled) {
                out.cells = std::move(row.cells);
                row.cells.assign(size_t(columns), QString());
            }
            row.clear();
        }
    }
};

Status WorkbookReader::Private::readPart(
    const QString &name, const std::function<bool(QXmlStreamReader &)> &handle, bool needed, qint64 maximum)
{
    if (!zip.contains(name))
        return needed ? Status::NotAWorkbook : Status::Ok;
    const std::unique_ptr<ZipPart> part = zip.open(name, MaximumRatio, std::min(SmallPart, maximum), maximum);
    if (!part)
        return Status::Damaged;
    QXmlStreamReader xml(part.get());
    bool going = true;
    while (going && !xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            going = handle(xml);
    }
    if (going) {
        // The rest of the data, so that its checksum is compared.
        while (!part->read(1 << 16).isEmpty()) { }
    }
    part->close();
    if (part->fault() == ZipPart::Fault::TooLarge)
        return Status::TooLarge;
    if (part->fault() == ZipPart::Fault::Damaged || (going && xml.hasError()))
        return Status::Damaged;
    return Status::Ok;
}

void WorkbookReader::Private::open()
{
    if (!zip.isOpen()) {
        status = Status::Damaged;
        return;
    }
    // The package's relationships name the workbook; Excel and Calc put it at xl/workbook.xml.
    QString workbook;
    status = readPart(
        QStringLiteral("_rels/.rels"),
        [&](QXmlStreamReader &xml) {
            if (xml.name() == u"Relationship"
                && xml.attributes().value(QLatin1String("Type")).endsWith(u"/officeDocument"))
                workbook = resolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
            return true;
        },
        false);
    if (status != Status::Ok)
        return;
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");

    QStringList sheetIds;
    status = readPart(
        workbook,
        [&](QXmlStreamReader &xml) {
            const QStringView name = xml.name();
            if (name == u"workbookPr") {
                const QStringView value = xml.attributes().value(QLatin1String("date1904"));
                date1904 = value == u"1" || value == u"true";
            } else if (name == u"sheet") {
                // r:id, in whatever prefix the relationships' namespace was given.
                for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                    if (attribute.name() == u"id")
                        sheetIds.append(attribute.value().toString());
                }
            }
            return true;
        },
        true);
    if (status != Status::Ok)
        return;

    QHash<QString, QString> targets;
    QString sharedStrings;
    QString styles;
    status = readPart(
        relationsOf(workbook),
        [&](QXmlStreamReader &xml) {
            if (xml.name() != u"Relationship")
                return true;
            const QStringView type = xml.attributes().value(QLatin1String("Type"));
            const QString target = resolve(workbook, xml.attributes().value(QLatin1String("Target")).toString());
            if (type.endsWith(u"/worksheet"))
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            else if (type.endsWith(u"/sharedStrings"))
                sharedStrings = target;
            else if (type.endsWith(u"/styles"))
                styles = target;
            return true;
        },
        false);
    if (status != Status::Ok)
        return;
    for (const QString &id : std::as_const(sheetIds)) {
        if (targets.contains(id))
            sheets.append(targets.value(id));
    }

    if (!sharedStrings.isEmpty()) {
        // Each <si> one string: its <t> texts, runs of rich text joined, phonetic guides left out.
        QString current;
        status = readPart(
            sharedStrings,
            [&](QXmlStreamReader &xml) {
                const QStringView name = xml.name();
                if (name == u"si") {
                    current.clear();
                    while (!xml.atEnd()) {
                        const auto token = xml.readNext();
                        if (token == QXmlStreamReader::StartElement) {
                            if (xml.name() == u"t")
                                current += xml.readElementText();
                            else if (xml.name() == u"rPh")
                                xml.skipCurrentElement();
                        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"si") {
                            break;
                        }
                    }
                    strings.push_back(unescape(current));
                }
                return true;
            },
            false, MaximumSharedStrings);
        if (status != Status::Ok)
            return;
    }

    if (!styles.isEmpty()) {
        QHash<int, bool> customDates;
        bool inCellXfs = false;
        status = readPart(
            styles,
            [&](QXmlStreamReader &xml) {
                const QStringView name = xml.name();
                if (name == u"numFmt") {
                    customDates.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                        isDateFormat(xml.attributes().value(QLatin1String("formatCode")).toString()));
                } else if (name == u"cellXfs") {
                    inCellXfs = true;
                } else if (name == u"cellStyleXfs" || name == u"dxfs") {
                    xml.skipCurrentElement();
                } else if (name == u"xf" && inCellXfs) {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    dateStyles.push_back(customDates.contains(id) ? customDates.value(id) : isBuiltInDate(id));
                }
                return true;
            },
            false);
    }
}

QString WorkbookReader::Private::dateText(double serial) const
{
    const qint64 days = qint64(std::floor(serial));
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        // The 1900 system counts 29 February 1900, a day that never was: day 60. Before it the
        // days are one off.
        if (days == 60)
            return QStringLiteral("1900-02-29");
        date = QDate(1899, 12, 31).addDays(days < 60 ? days : days - 1);
    }
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString WorkbookReader::Private::numberText(const QString &value, bool date) const
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    if (date && number >= 0 && number < 2958466) // up to 9999-12-31
        return dateText(number);
    // A whole number as its digits (a telephone typed into a spreadsheet is one), however the
    // workbook wrote it (1.38E10); below 2^53 every whole number is exact.
    if (std::floor(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return value;
}

bool WorkbookReader::isZip(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(4);
    // A local file header, or the end of an empty zip's directory.
    return start == QByteArrayLiteral("PK\x03\x04") || start == QByteArrayLiteral("PK\x05\x06");
}

WorkbookReader::WorkbookReader(const QString &path)
    : d(std::make_unique<Private>(path))
{
    d->open();
}

WorkbookReader::~WorkbookReader() = default;

WorkbookReader::Status WorkbookReader::status() const
{
    return d->status;
}

qint64 WorkbookReader::sheetsSize() const
{
    qint64 total = 0;
    for (const QString &name : d->sheets)
        total += d->zip.size(name);
    return total;
}

qint64 WorkbookReader::sheetBytesRead() const
{
    return d->sheetsRead + (d->reading ? d->reading->delivered() : 0);
}

int WorkbookReader::sheetCount() const
{
    return d->status == Status::Ok ? int(d->sheets.size()) : 0;
}

WorkbookReader::Status WorkbookReader::readSheet(int sheet, int columns, const RowSink &sink)
{
    if (d->status != Status::Ok || sheet < 0 || sheet >= d->sheets.size())
        return d->status;
    Private::RowCells row(*d, columns);
    int rowNumber = 0;
    int rowsHanded = 0;
    bool damaged = false;
    const auto addCell = [&](int reference, SheetScanner::Kind kind, int style, const QString &value) {
        row.add(reference, kind, style, value);
    };
    const auto endRow = [&](int number) {
        rowNumber = number > 0 ? number : rowNumber + 1;
        if (row.damaged) {
            damaged = true;
            return false;
        }
        bool going = true;
        if (row.filled) {
            ++rowsHanded;
            going = sink(rowNumber, row.cells);
        }
        row.clear();
        return going;
    };

    const QString name = d->sheets.at(sheet);
    // However the reading ends, the sheet counts as read.
    struct Count {
        Private &d;
        qint64 size;
        ~Count()
        {
            d.reading = nullptr;
            d.sheetsRead += size;
        }
    } count { *d, d->zip.size(name) };
    {
        // The fast way first; a sheet it does not understand before its first row is read again below.
        const std::unique_ptr<ZipPart> part = d->zip.open(name, MaximumRatio, SmallPart, MaximumPart, true);
        if (!part)
            return Status::Damaged;
        d->reading = part.get();
        SheetScanner scanner(*part);
        SheetScanner::Handler handler;
        // The rows go in pieces to threads that read their cells, and from them to sink in order.
        std::deque<std::unique_ptr<Private::Piece>> pieces;
        std::deque<std::future<void>> reading; // of pieces, each one's reading
        auto piece = std::make_unique<Private::Piece>();
        const auto readPiece = [this, columns](Private::Piece *p) { p->readCells(*d, columns); };
        // Hands the rows of the first piece to sink; false where the reading ends there.
        const auto handFirst = [&]() {
            reading.front().get();
            reading.pop_front();
            const std::unique_ptr<Private::Piece> first = std::move(pieces.front());
            pieces.pop_front();
            for (Private::Piece::Row &read : first->read) {
                rowNumber = read.number > 0 ? read.number : rowNumber + 1;
                if (read.damaged) {
                    damaged = true;
                    return false;
                }
                if (read.filled) {
                    ++rowsHanded;
                    if (!sink(rowNumber, read.cells))
                        return false;
                }
            }
            return true;
        };
        const auto send = [&]() {
            pieces.push_back(std::move(piece));
            reading.push_back(std::async(std::launch::async, readPiece, pieces.back().get()));
            piece = std::make_unique<Private::Piece>();
        };
        handler.row = [&](int number, QByteArrayView content) {
            piece->add(number, content);
            if (!piece->full())
                return true;
            send();
            while (!reading.empty()
                && (reading.size() >= Private::ReadingThreads
                    || reading.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
                if (!handFirst())
                    return false;
            }
            return true;
        };
        SheetScanner::Result result = scanner.read(handler);
        // The rows read before the scanner's end go to sink whatever the end was; where sink ends
        // the reading in them, the sheet ends there.
        if (result != SheetScanner::Result::Stopped) {
            if (!piece->rows.empty())
                send();
            while (!reading.empty()) {
                if (!handFirst()) {
                    result = SheetScanner::Result::Stopped;
                    break;
                }
            }
        }
        if (result == SheetScanner::Result::Ok) {
            while (!part->read(1 << 16).isEmpty()) { }
        }
        d->reading = nullptr;
        part->close();
        if (part->fault() == ZipPart::Fault::TooLarge)
            return Status::TooLarge;
        if (part->fault() == ZipPart::Fault::Damaged || damaged)
            return Status::Damaged;
        if (result == SheetScanner::Result::Ok || result == SheetScanner::Result::Stopped)
            return Status::Ok;
        if (result == SheetScanner::Result::Damaged || rowsHanded > 0)
            return Status::Damaged;
    }

    rowNumber = 0;
    const auto kindOf = [](QStringView type) {
        if (type == u"s")
            return SheetScanner::Kind::Shared;
        if (type == u"inlineStr")
            return SheetScanner::Kind::Inline;
        if (type == u"str")
            return SheetScanner::Kind::String;
        if (type == u"b")
            return SheetScanner::Kind::Boolean;
        if (type == u"e")
            return SheetScanner::Kind::Error;
        if (type == u"d")
            return SheetScanner::Kind::Date;
        return SheetScanner::Kind::Number;
    };
    const Status status = d->readPart(
        name,
        [&](QXmlStreamReader &xml) {
            if (xml.name() != u"row")
                return true;
            const int number = xml.attributes().value(QLatin1String("r")).toInt();
            // The row's cells, up to its end.
            while (!xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == u"row")
                    break;
                if (token != QXmlStreamReader::StartElement || xml.name() != u"c")
                    continue;
                const QXmlStreamAttributes attributes = xml.attributes();
                const int reference = columnOf(attributes.value(QLatin1String("r")));
                const SheetScanner::Kind kind = kindOf(attributes.value(QLatin1String("t")));
                const int style = attributes.value(QLatin1String("s")).toInt();
                QString value;
                // The cell's value (a formula's cached result), or its inline string.
                while (!xml.atEnd()) {
                    const auto inner = xml.readNext();
                    if (inner == QXmlStreamReader::EndElement && xml.name() == u"c")
                        break;
                    if (inner != QXmlStreamReader::StartElement)
                        continue;
                    const QStringView part = xml.name();
                    if (part == u"v")
                        value = xml.readElementText();
                    else if (part == u"t")
                        value += xml.readElementText();
                    else if (part == u"f" || part == u"rPh")
                        xml.skipCurrentElement();
                }
                addCell(reference, kind, style, value);
            }
            return endRow(number);
        },
        true);
    if (damaged)
        return Status::Damaged;
    return status;
}
