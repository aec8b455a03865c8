// The writes of the single-user file: a record added, saved or deleted, and the finding of a record
// before a write.
#include "Database.h"
#include "FileStatements.h"

#include "TextCodec.h"

using FileStatements::doneOf;
using FileStatements::fieldValues;

namespace {

StoreResult<RecordIds> idsOf(RecordSet &set)
{
    if (!set.isOpen())
        return StoreResult<RecordIds>::failed(StoreFault::None);
    RecordIds ids;
    set.step();
    while (!set.atEnd()) {
        ids.push_back(set.integer(0));
        set.step();
    }
    if (set.failed())
        return StoreResult<RecordIds>::failed(set.fault());
    return ids;
}
}

StoreResult<> Database::insert(const Record &record)
{
    StoreFault fault = StoreFault::None;
    const bool ok = execute(QString::fromLatin1(RecordFields::insertStatement('?')), fieldValues(record), &fault);
    return doneOf(ok, fault);
}

StoreResult<> Database::update(const Record &record)
{
    QVariantList values = fieldValues(record);
    values << record.id;
    StoreFault fault = StoreFault::None;
    const bool ok
        = execute(QString::fromLatin1("update main_qzpt_com set " + RecordFields::assignments('?') + " where id=?"),
            values, &fault);
    return doneOf(ok, fault);
}

StoreResult<> Database::remove(qint64 id)
{
    StoreFault fault = StoreFault::None;
    const bool ok = execute(QStringLiteral("delete from main_qzpt_com where id=?"), { id }, &fault);
    return doneOf(ok, fault);
}

StoreResult<RecordIds> Database::findPair(const QString &applicant, const QString &telephone)
{
    // A text with a single quote finds no record: the write that follows then fails on it.
    RecordSet set = query(
        QStringLiteral("select id from main_qzpt_com where cast(yps as text) in (?,?) and cast(tel as text) in (?,?)"),
        { applicant, TextCodec::toGbk(applicant), telephone, TextCodec::toGbk(telephone) });
    if (!set.isOpen() && !valuesAreAcceptable({ applicant, telephone }))
        return RecordIds();
    return idsOf(set);
}

StoreResult<RecordIds> Database::findId(qint64 id)
{
    RecordSet set = query(QStringLiteral("select id from main_qzpt_com where id=?"), { id });
    return idsOf(set);
}
