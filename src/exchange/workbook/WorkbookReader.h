#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Reads the sheets of a spreadsheet workbook (.xlsx: a zip of XML parts) row by row, each cell as
// the text a spreadsheet shows for it in a plain column: texts as they stand (shared, inline, the
// cached result of a formula), whole numbers as their digits, a number shown as a date (1900 or
// 1904 date system) as yyyy-mm-dd. Parts are unpacked a piece at a time while they are read, and a
// part that unpacks to far more than its packed size allows is refused before it fills memory or
// takes minutes: no more than MaximumRatio times its packed size, and never more than MaximumPart
// (MaximumSharedStrings for the texts that every sheet refers to).
class WorkbookReader {
public:
    enum class Status {
        Ok,
        NotAWorkbook, // a zip, or no zip, without a workbook in it
        Damaged, // truncated, a part that does not unpack or does not read as XML
        TooLarge, // a part that unpacks to more than its packed size can honestly hold
    };

    static constexpr qint64 MaximumRatio = 200; // XML of a sheet packs to a tenth, a twentieth
    static constexpr qint64 SmallPart = qint64(64) << 20; // never refused for its ratio
    static constexpr qint64 MaximumPart = qint64(3) << 30;
    // The shared strings are kept in memory while the sheets are read: a table of a million long
    // texts is some 150 MB.
    static constexpr qint64 MaximumSharedStrings = qint64(512) << 20;

    // True when the file's first bytes are those of a zip.
    static bool isZip(const QString &path);

    // Opens the workbook and reads what every sheet needs: its sheets, shared strings and styles.
    explicit WorkbookReader(const QString &path);
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    Status status() const;
    // Worksheets in the workbook's order (chart sheets left out).
    int sheetCount() const;

    // Hands every row of the sheet that holds a text in one of its first `columns` cells to sink:
    // the row's number (the first is 1) and those cells, empty where no cell stands. sink returns
    // false to end the reading there (the status is then Ok).
    using RowSink = std::function<bool(int row, std::vector<QString> &cells)>;
    Status readSheet(int sheet, int columns, const RowSink &sink);

    // What the sheets hold unpacked, as the zip says, and how much of it readSheet has read so far
    // (for showing progress).
    qint64 sheetsSize() const;
    qint64 sheetBytesRead() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
