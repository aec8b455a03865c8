#pragma once

#include "Record.h"
#include "RecordView.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariantList>

// The text of the statements that read a log's records on a server, made from a view's or a
// record's description with no server at hand. A value never goes into the text: each appends
// itself to the statement's values and gives its placeholder ($1, $2 …) in its place.
namespace PgStatements {

// Appends a value and returns its placeholder; while a SettingValues lives on the thread, the
// setting of the session that settingsStatement gives the value.
QString bind(QVariantList &values, const QVariant &value);

// For a statement that takes no values (COPY): while one lives, the conditions made on its thread
// read each value, as text, from a setting of the session, which settingsStatement sets beforehand.
class SettingValues {
public:
    SettingValues();
    ~SettingValues();
    SettingValues(const SettingValues &) = delete;
    SettingValues &operator=(const SettingValues &) = delete;
};
// The statement that gives the settings the values (bound as its own $1 … $count).
QByteArray settingsStatement(int count);
// The flag holds 是; holds anything but 是, NULL included.
QString isYes(RecordFields::Field flag, QVariantList &values);
QString isNotYes(RecordFields::Field flag, QVariantList &values);
// The stored date within the days, both included.
QString withinDays(const QDate &first, const QDate &last, QVariantList &values);
// The condition of a view, with its values appended in order; empty for every record.
QString viewCondition(const RecordView &view, QVariantList &values);
// " order by …" for the view's order, as the single-user file orders it; equal keys keep the
// newest record first. It takes no value.
QString orderClause(const RecordView &view);

// Whether a statement may take the values: false for a text that the program never lets through (a
// single quote) or that a server cannot hold (a NUL character).
bool acceptable(const QVariantList &values);
// The record's fields as a statement's values, in their order.
QVariantList fieldValues(const Record &record);

// The fields of a row that COPY wrote as a stored row: id, the record's fields, and the version when
// it was asked for. False for a row of other fields.
bool storedRow(const QByteArrayView *fields, int count, bool withVersion, StoredRow &stored);

// A lookup list as one text of CR LF lines; its one value is the list's column.
extern const QByteArray listTextSql;
// The reading of a view without its condition and order: the id, the fields and the version.
extern const QByteArray selectColumns;

} // namespace PgStatements
