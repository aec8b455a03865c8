#pragma once

#include "ExportFile.h"
#include "WorkbookWriter.h"

#include <QString>

class RecordRows;

// Export files as spreadsheet workbooks: the rows and columns of the CSV export in the same order,
// with 日期 a date cell, every other column text (a telephone keeps its leading zeros in any
// spreadsheet) and the remark's line breaks kept as breaks in its cell. A view of more rows than
// a sheet holds continues on further sheets, each with the header.
namespace WorkbookExport {

// The chosen file's name says the format: "名单.xlsx" is a workbook whatever filter was shown.
bool isWorkbookName(const QString &path);

// As ExportFile::write and writeRows.
bool write(const QString &path, int rows, const ExportFile::RowSource &fill, int sheetRows = WorkbookWriter::SheetRows);
bool writeRows(const QString &path, const RecordRows &rows, int sheetRows = WorkbookWriter::SheetRows);

} // namespace WorkbookExport
