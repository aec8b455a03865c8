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
    RecordSet set = query(
        QStringLiteral("select id from main_qzpt_com where cast(yps as text) in (?,?) and cast(tel as text) in (?,?)"),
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

RecordBatch::~RecordBatch() = default;

bool RecordStore::acceptsTexts(const Record &record)
{
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (RecordFields::value(record, RecordFields::Field(f)).contains(QLatin1Char('\'')))
            return false;
    }
    return true;
}

bool Database::readPairs(const std::function<void(qint64, const QString &, const QString &)> &sink)
{
    RecordSet set = query(QStringLiteral("select id, yps, tel from main_qzpt_com"));
    set.step();
    while (!set.atEnd()) {
        // A NULL never equals a text, so such a record has no pair to match.
        if (!set.isNull(1) && !set.isNull(2))
            sink(set.integer(0), set.text(1), set.text(2));
        set.step();
    }
    return set.isOpen() && !set.failed();
}

std::unique_ptr<RecordBatch> Database::beginBatch()
{
    return std::make_unique<WriteBatch>(*this);
}

namespace {

const QByteArray insertSql = QByteArrayLiteral(
    "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values(?,?,?,?,?,?,?,?,?)");
// The pair is checked again with the id: a stale or colliding key of the import never updates
// another record. A stored pair may be UTF-8 or the GBK bytes another tool wrote; both forms are
// bound, and a BLOB is read as its text, as the key table reads it. The remark is bound as the line's text (?6) and as
// its GBK bytes as the file holds them
// (?7), for a remark another tool stored so.
const QByteArray updateSql
    = QByteArrayLiteral("update main_qzpt_com set addtime=?1,zt=?2,yys=?3,msr=?4,yndg=?5,"
                        "bs=case when replace(bs,char(13,10),' ') in (?6,?7) then bs else ?6 end,yngs=?8 "
                        "where id=?9 and cast(yps as text) in (?10,?11) and cast(tel as text) in (?12,?13)");
// Whether the record holds the line's values already, with the update's values: no row when the
// update would change nothing because the pair or the id no longer match.
const QByteArray holdsSql = QByteArrayLiteral(
    "select addtime is ?1 collate binary and ifnull(zt,'') is ?2 collate binary and ifnull(yys,'') is ?3 collate "
    "binary and ifnull(msr,'') is ?4 collate binary and yndg is ?5 collate binary and "
    "replace(ifnull(bs,''),char(13,10),' ') in (?6,?7) and yngs is ?8 collate binary from main_qzpt_com "
    "where id=?9 and cast(yps as text) in (?10,?11) and cast(tel as text) in (?12,?13)");
const QByteArray existsSql
    = QByteArrayLiteral("select id from main_qzpt_com where id=? and cast(yps as text) in (?,?) and "
                        "cast(tel as text) in (?,?)");

QVariantList lineValues(qint64 id, const ImportedLine &line)
{
    const Record &r = line.record;
    return { r.date, r.entity, r.inviter, r.interviewer, r.arrived, r.remark, line.remarkBytes, r.followedUp, id,
        r.applicant, line.applicantBytes, r.telephone, line.telephoneBytes };
}

}

qint64 WriteBatch::insert(const Record &record)
{
    return execute(insertSql, fieldValues(record)) < 0 ? -1 : lastInsertId();
}

bool WriteBatch::pairOf(qint64 id, QString &applicant, QString &telephone)
{
    RecordSet set = query(QByteArrayLiteral("select yps, tel from main_qzpt_com where id=?"), { id });
    set.step();
    if (set.atEnd() || set.isNull(0) || set.isNull(1))
        return false;
    applicant = set.text(0);
    telephone = set.text(1);
    return true;
}

bool WriteBatch::holdsPair(qint64 id, const ImportedLine &line)
{
    return integer(
        existsSql, { id, line.record.applicant, line.applicantBytes, line.record.telephone, line.telephoneBytes })
        .has_value();
}

bool WriteBatch::holdsLine(qint64 id, const ImportedLine &line)
{
    return integer(holdsSql, lineValues(id, line)) == 1;
}

int WriteBatch::updateFromLine(qint64 id, const ImportedLine &line)
{
    return execute(updateSql, lineValues(id, line));
}
