#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class Database;

// Running totals of one import, written by its worker and read by the window at any time.
struct ImportProgress {
    std::atomic<int> added { 0 };
    std::atomic<int> addFailed { 0 };
    std::atomic<int> updated { 0 };
    std::atomic<int> updateFailed { 0 };
    std::atomic<int> lines { 0 }; // data lines counted so far
    std::atomic<qint64> bytesDone { 0 };
    std::atomic<qint64> bytesTotal { 0 };
    std::atomic<bool> stop { false }; // asks the worker to end after the current line

    // 【导入CSV】添加成功：3个，失败：0个。更新成功：2个，失败：1个。
    QString summary() const;
};

// Merges an export file into the table: a line whose applicant and telephone match stored records
// updates them (the pair itself untouched), any other line adds a record. Lines are committed in
// short batches; each line's statement still succeeds or fails on its own and is counted so.
namespace CsvImport {

// DatabaseUnavailable: another program held the database past the busy timeout, or the stored
// pairs could not be read; the import stopped there, and the lines counted are those it stored.
enum class Outcome { NotAnExportFile, Finished, Stopped, DatabaseUnavailable };

Outcome run(Database &db, const QByteArray &bytes, ImportProgress &progress);

} // namespace CsvImport
