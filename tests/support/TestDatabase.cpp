#include "TestDatabase.h"

#include <QFile>
#include <QVariant>

bool fillRecords(Database &db, int count)
{
    return db.execute(
        QStringLiteral(
            "with recursive c(x) as (select 1 union all select x + 1 from c where x < ?) "
            "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
            "select '2015-03-07', '远帆', '小李', '应聘者' || x, '138' || x, '刘经理', '是', '备注' || x, '否' "
            "from c"),
        { count });
}

bool damageTablePage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    const qint64 pageSize = 1024;
    // Type byte 13 begins a leaf page of a table.
    for (qint64 page = bytes.size() / pageSize / 2; page < bytes.size() / pageSize; ++page) {
        if (bytes.at(page * pageSize) == 13) {
            return file.seek(page * pageSize) && file.write(QByteArray(pageSize, '\xA5')) == pageSize;
        }
    }
    return false;
}

TestDatabase::TestDatabase()
{
    m_db.openInRunDirectory(m_dir.path());
}

int TestDatabase::insert(const TestRecord &r)
{
    const auto value = [](const QString &s) { return s.isNull() ? QVariant() : QVariant(s); };
    m_db.execute(QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                "values(?,?,?,?,?,?,?,?,?)"),
        { value(r.addtime), value(r.zt), value(r.yys), value(r.yps), value(r.tel), value(r.msr), value(r.yndg),
            value(r.bs), value(r.yngs) });
    RecordSet set = m_db.query(QStringLiteral("select max(id) as id from main_qzpt_com"));
    set.step();
    return set.integer(0);
}

QStringList TestDatabase::rows(const QString &sql)
{
    QStringList result;
    RecordSet set = m_db.query(sql);
    if (!set.isOpen())
        return { QStringLiteral("<not open>") };
    set.step();
    while (!set.atEnd()) {
        QStringList cells;
        for (int c = 0; c < set.columnCount(); ++c)
            cells << set.text(c);
        result << cells.join(QLatin1Char('|'));
        set.step();
    }
    return result;
}

int TestDatabase::count(const QString &where)
{
    RecordSet set = m_db.query(QStringLiteral("select count(*) from main_qzpt_com") + where);
    set.step();
    return set.integer(0);
}
