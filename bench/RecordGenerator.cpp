#include "RecordGenerator.h"

#include "Database.h"
#include "DateText.h"

#include <QDir>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace RecordGenerator {

bool createDatabase(const QString &runDirectory, int records)
{
    QDir().mkpath(Database::dataFolder(runDirectory));
    const QString path = Database::databaseFile(runDirectory);
    QFile::remove(path);
    if (!Database::createEmpty(path))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "pragma synchronous=off; begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
        "insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) values(?,?,?,?,?,?,?,?,?)", -1, &stmt,
        nullptr);
    const QStringList family { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙", "马", "朱",
        "胡" };
    const QStringList given { "伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇", "军", "杰", "娟", "涛", "明",
        "超" };
    const QStringList entities { "远帆科技", "青禾物流", "墨川商贸", "东方制造" };
    const QStringList people { "小李", "小王", "刘经理", "陈主管", "周经理" };
    const QStringList remarks { "", "", "", "电话未接通", "已入职，表现良好", "薪资不合适，\r\n另有打算" };
    QRandomGenerator random(42);
    const QDate start(2013, 1, 1);
    const auto bind = [stmt](int i, const QString &s) {
        const QByteArray utf8 = s.toUtf8();
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    for (int i = 0; i < records; ++i) {
        const QString name = family[random.bounded(family.size())] + given[random.bounded(given.size())]
            + given[random.bounded(given.size())];
        bind(1, DateText::dateText(start.addDays(random.bounded(3650))));
        bind(2, entities[random.bounded(entities.size())]);
        bind(3, people[random.bounded(people.size())]);
        bind(4, name);
        bind(5, QStringLiteral("1%1").arg(random.bounded(1000000000), 10, 10, QLatin1Char('0')));
        bind(6, people[random.bounded(people.size())]);
        bind(7, random.bounded(3) == 0 ? QStringLiteral("是") : QStringLiteral("否"));
        bind(8, remarks[random.bounded(remarks.size())]);
        bind(9, random.bounded(5) == 0 ? QStringLiteral("是") : QStringLiteral("否"));
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    const bool ok = sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}
