#pragma once

#include "CsvImport.h"

#include <QString>

// Imports a spreadsheet workbook through the CSV import: each row of a sheet whose first row is the
// export's header (cell by cell, the same names) becomes one line of the import, so that a row
// is taken, counted and reported exactly as the same line of an export file. Every such sheet is
// read, in the workbook's order: an export of more rows than a sheet holds continues on the next.
namespace WorkbookImport {

struct Result {
    CsvImport::Outcome outcome = CsvImport::Outcome::NotAnExportFile;
    // Why a file that is no workbook, or a damaged one, was not read; empty otherwise.
    QString refusal;
};

// path is a zip (WorkbookReader::isZip). Where the import stopped, progress says the sheet's row, and
// so does each of the failures (the rows not stored), when they are asked for.
Result run(
    RecordImport &db, const QString &path, ImportProgress &progress, std::vector<ImportFailure> *failures = nullptr);

} // namespace WorkbookImport
