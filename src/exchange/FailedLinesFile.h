#pragma once

#include "ImportFailure.h"

#include <QString>

#include <vector>

// The lines of an import that were not stored, written beside the imported file: the export's header
// with the column 未导入原因 after it, then each line's eleven fields and its reason, in GBK with CR
// LF, quoted as an export is. The user corrects the lines in a spreadsheet and imports the file
// again; the import reads its first eleven fields and leaves the reason aside.
namespace FailedLinesFile {

// 面试名单.csv gives 面试名单_未导入.csv beside it. A file of failed lines keeps its own name: importing
// it again leaves in it the lines that still fail.
QString pathFor(const QString &imported);

// Writes the file through a file beside it that takes its name once complete; false when it could not
// be written whole (what stood at path then stays).
bool write(const QString &path, const std::vector<ImportFailure> &lines);

} // namespace FailedLinesFile
