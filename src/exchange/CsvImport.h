#pragma once

#include "ImportFailure.h"
#include "RecordImport.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

// Running totals of one import, written by its worker and read by the window at any time.
struct ImportProgress {
    std::atomic<int> added { 0 };
    std::atomic<int> addFailed { 0 };
    std::atomic<int> updated { 0 };
    std::atomic<int> updateFailed { 0 };
    std::atomic<int> lines { 0 }; // data lines counted so far
    std::atomic<qint64> bytesDone { 0 };
    std::atomic<qint64> bytesTotal { 0 };
    // A workbook's sheets unpacked so far, of the bytes they hold: read before its rows are imported.
    std::atomic<qint64> unpackDone { 0 };
    std::atomic<qint64> unpackTotal { 0 };
    std::atomic<bool> stop { false }; // asks the worker to end after the current line
    // Where the import ended before the file's end: the file's line (the header is line 1) that
    // was not taken, and why when the store could not take it. Written by the worker before it
    // reports its outcome.
    std::atomic<int> stoppedAtLine { 0 };
    std::atomic<StoreFault> fault { StoreFault::None };

    // 【导入CSV】添加成功：3个，失败：0个。更新成功：2个，失败：1个。
    QString summary() const;
    // How much of the import is done, 0 to 100: of a workbook, unpacking its sheets takes the first half.
    int percent() const;
};

// Merges an export file into the table: a line whose applicant and telephone match stored records
// updates them (the pair itself untouched), any other line adds a record. Lines are committed in
// short batches; each line's statement still succeeds or fails on its own and is counted so.
namespace CsvImport {

// DatabaseUnavailable: the store could not take a line (another program held the database past the
// busy timeout, the disk is full, the file cannot be written) or the stored pairs could not be
// read; the import stopped there, and the lines counted are those it stored. Stopped: the window
// asked it to stop.
enum class Outcome { NotAnExportFile, Finished, Stopped, DatabaseUnavailable };

// failures, when given, receives the data lines that were not stored, in the file's order, each with
// its fields and why it failed; lines not reached because the import stopped are not among them.
Outcome run(RecordImport &db, const QByteArray &bytes, ImportProgress &progress,
    std::vector<ImportFailure> *failures = nullptr);

} // namespace CsvImport
