#pragma once

#include "WorkbookImport.h"

// The file that 导入CSV表格 chose, read by what it holds whatever its name: a zip is taken as a
// workbook, anything else as an export file's text.
namespace ImportFile {

// failures, when given, receives the lines that were not stored (CsvImport::run).
WorkbookImport::Result run(
    RecordImport &db, const QString &path, ImportProgress &progress, std::vector<ImportFailure> *failures = nullptr);

} // namespace ImportFile
