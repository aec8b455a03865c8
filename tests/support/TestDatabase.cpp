#include "TestDatabase.h"

#include <QVariant>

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
