#pragma once

#include <QString>
#include <QStringList>

// Why a line of an import was not stored.
enum class LineFault {
    MissingFields, // fewer fields than a record has
    UnreadableDate, // the date does not read as one
    SingleQuote, // a value holds a single quote
    StoreRefused, // the store did not take the line's statement
};

// A line of an import that was not stored: its fields as its source gave them (an export file's
// line, a workbook's row), its place there (the file's line or the sheet's row, the header being 1),
// and why. Whatever the source, such lines go to one file that the user can correct and import again.
struct ImportFailure {
    int line = 0;
    QStringList fields;
    LineFault fault = LineFault::StoreRefused;

    // 缺少字段, 日期无法识别, 含有单引号, 数据库写入失败: the reason column's text.
    static QString reasonText(LineFault fault);
};
