#pragma once

#include "Record.h"

#include <QString>
#include <QStringList>

#include <functional>

class RecordRows;

// The characters of an export that a reader of GBK cannot read (an emoji, a CJK Extension B
// character, Korean): the file holds them as GB18030's four-byte codes, which a spreadsheet opening
// it as GBK shows as "??", and a record whose applicant holds one comes back from such a program as
// another record. How many there are, and the records that hold them.
struct OutsideGbk {
    int characters = 0;
    int records = 0;
    // The first records that hold them: the file's line and the applicant.
    QStringList named;
    static constexpr int namedAtMost = 5;
};

// Writes export files. The lines go to a temporary file beside the chosen one, which takes its
// place only when every byte is written: a failed export never leaves a half file where a complete
// one was.
namespace ExportFile {

// fill(row, fields) gives the texts of a row's export line, as the list's columns from Month on show them.
using RowSource = std::function<void(int row, QString (&fields)[RecordFields::ExportCount])>;
// outside, when given, learns of the characters outside GBK.
bool write(const QString &path, int rows, const RowSource &fill, OutsideGbk *outside = nullptr);

// The rows of a reload, in their order.
bool writeRows(const QString &path, const RecordRows &rows, OutsideGbk *outside = nullptr);

} // namespace ExportFile
