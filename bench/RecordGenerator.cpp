#include "RecordGenerator.h"

#include "Database.h"
#include "DateText.h"
#include "RunDirectory.h"
#include "WriteBatch.h"

#include <QDir>
#include <QRandomGenerator>

namespace RecordGenerator {

bool createDatabase(const QString &runDirectory, int records)
{
    QDir().mkpath(RunDirectory::dataFolder(runDirectory));
    const QString path = RunDirectory::databaseFile(runDirectory);
    QFile::remove(path);
    if (!Database::createEmpty(path))
        return false;
    Database db;
    if (!db.open(path) || !db.execute(QStringLiteral("pragma synchronous=off")))
        return false;
    // One transaction for all the records: the file is written once, at the commit.
    WriteBatch batch(db);
    const QByteArray insert
        = "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values(?,?,?,?,?,?,?,?,?)";
    const QStringList family { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙", "马", "朱",
        "胡" };
    const QStringList given { "伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇", "军", "杰", "娟", "涛", "明",
        "超" };
    // The values are bound as their UTF-8 bytes; those of the fixed choices are made once, not again
    // for every record.
    const auto bytes = [](const QStringList &texts) {
        QVariantList out;
        for (const QString &text : texts)
            out << text.toUtf8();
        return out;
    };
    const QVariantList entities = bytes({ "远帆科技", "青禾物流", "墨川商贸", "东方制造" });
    const QVariantList people = bytes({ "小李", "小王", "刘经理", "陈主管", "周经理" });
    const QVariantList remarks = bytes({ "", "", "", "电话未接通", "已入职，表现良好", "薪资不合适，\r\n另有打算" });
    const QVariantList yesNo = bytes({ "是", "否" });
    QRandomGenerator random(42);
    const QDate start(2013, 1, 1);
    QVariantList values(9);
    for (int i = 0; i < records; ++i) {
        const QString name = family[random.bounded(family.size())] + given[random.bounded(given.size())]
            + given[random.bounded(given.size())];
        // The values are drawn in the same order as ever, so a record count always gives the same file.
        values[0] = DateText::dateText(start.addDays(random.bounded(3650))).toUtf8();
        values[1] = entities[random.bounded(entities.size())];
        values[2] = people[random.bounded(people.size())];
        values[3] = name.toUtf8();
        // A 1 and ten digits.
        values[4] = QByteArray::number(Q_INT64_C(10000000000) + random.bounded(1000000000));
        values[5] = people[random.bounded(people.size())];
        values[6] = yesNo[random.bounded(3) == 0 ? 0 : 1];
        values[7] = remarks[random.bounded(remarks.size())];
        values[8] = yesNo[random.bounded(5) == 0 ? 0 : 1];
        if (batch.execute(insert, values) != 1)
            return false;
    }
    return batch.commit();
}

}
