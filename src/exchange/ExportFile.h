#pragma once

#include <QString>

#include <functional>

class RecordRows;

// Writes export files. The lines go to a temporary file beside the chosen one, which takes its
// place only when every byte is written: a failed export never leaves a half file where a complete
// one was.
namespace ExportFile {

// fill(row, fields) gives the eleven texts of a row, as the list's columns 1 to 11 show them.
using RowSource = std::function<void(int row, QString (&fields)[11])>;
bool write(const QString &path, int rows, const RowSource &fill);

// The rows of a reload, in their order.
bool writeRows(const QString &path, const RecordRows &rows);

} // namespace ExportFile
