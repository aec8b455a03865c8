#pragma once

#include "Record.h"
#include "StoreResult.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

struct sqlite3_stmt;

// What the single-user file's statements share across Database's files: a path as SQLite opens it,
// the values bound to a statement, a lock a statement met, the record's fields as a statement's
// values, and a statement's outcome as the store answers it.
namespace FileStatements {

QByteArray nativePath(const QString &path);
// Binds the values in order: NULL, an integer, the bytes of a QByteArray as text, any other value
// as UTF-8 text. False when SQLite refused one.
bool bindValues(sqlite3_stmt *stmt, const QVariantList &values);
// Whether SQLite's result code says that another connection holds the file.
bool isBusy(int rc);
// The record's fields as the values of a statement that names every column, in their order.
QVariantList fieldValues(const Record &record);
// The fault of an operation of the file that takes no values (a transaction's begin or commit, a
// reading of every record): what names no fault of the file reads as one that cannot be read or
// written (Io).
StoreFault fileFaultOf(int rc);
// The outcome of a statement that execute ran.
StoreResult<> doneOf(bool ok, StoreFault fault);

} // namespace FileStatements
