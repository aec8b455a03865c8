// The record operations of the single-user file: the statements over table main_qzpt_com.
#include "Database.h"

#include "TextCodec.h"

RecordStore::~RecordStore() = default;

namespace {

QVariantList fieldValues(const Record &record)
{
    return { record.date, record.entity, record.inviter, record.applicant, record.telephone, record.interviewer,
        record.arrived, record.remark, record.followedUp };
}

Lookup idsOf(RecordSet &set)
{
    Lookup lookup;
    if (!set.isOpen())
        return lookup;
    set.step();
    while (!set.atEnd()) {
        lookup.ids.push_back(set.integer(0));
        set.step();
    }
    lookup.ok = !set.failed();
    lookup.fault = set.fault();
    return lookup;
}

}

WriteResult Database::insert(const Record &record)
{
    WriteResult result;
    result.ok = execute(QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                       "values(?,?,?,?,?,?,?,?,?)"),
        fieldValues(record), &result.fault);
    return result;
}

WriteResult Database::update(const Record &record)
{
    QVariantList values = fieldValues(record);
    values << record.id;
    WriteResult result;
    result.ok = execute(QStringLiteral("update main_qzpt_com set addtime=?,zt=?,yys=?,yps=?,tel=?,msr=?,yndg=?,bs=?,"
                                       "yngs=? where id=?"),
        values, &result.fault);
    return result;
}

WriteResult Database::remove(qint64 id)
{
    WriteResult result;
    result.ok = execute(QStringLiteral("delete from main_qzpt_com where id=?"), { id }, &result.fault);
    return result;
}

Lookup Database::findPair(const QString &applicant, const QString &telephone)
{
    // A text with a single quote finds no record: the write that follows then fails on it.
    RecordSet set = query(QStringLiteral("select id from main_qzpt_com where yps in (?,?) and tel in (?,?)"),
        { applicant, TextCodec::toGbk(applicant), telephone, TextCodec::toGbk(telephone) });
    if (!set.isOpen() && !valuesAreAcceptable({ applicant, telephone })) {
        Lookup none;
        none.ok = true;
        return none;
    }
    return idsOf(set);
}

Lookup Database::findId(qint64 id)
{
    RecordSet set = query(QStringLiteral("select id from main_qzpt_com where id=?"), { id });
    return idsOf(set);
}
