// The whole import over a small database: the bytes follow the header line of an export file. The
// import always finishes, its counters add up to the data lines it counted and to the records it
// added, every flag it stored is 是 or 否, and the database passes its integrity check.
#include "CsvFormat.h"
#include "CsvImport.h"
#include "Database.h"
#include "FuzzCheck.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

struct Store {
    QTemporaryDir dir;
    Database db;
};

Store *store = nullptr;

int countRows(Database &db, const QString &sql)
{
    RecordSet set = db.query(sql);
    set.step();
    return set.atEnd() ? -1 : set.integer(0);
}

// Two stored records for lines to update: one as the program writes it, one whose pair another
// tool stored as GBK bytes (张三, 13800000002).
void resetTable(Database &db)
{
    db.execute(QStringLiteral("delete from main_qzpt_com"));
    db.execute(QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                              "values(?,?,?,?,?,?,?,?,?)"),
        { QStringLiteral("2014-01-01"), QStringLiteral("远帆"), QStringLiteral("小李"), QStringLiteral("张三"),
            QStringLiteral("13800000001"), QStringLiteral("刘经理"), QStringLiteral("否"), QStringLiteral("旧"),
            QStringLiteral("否") });
    db.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,tel,yndg,yngs) "
                              "values ('2014-01-02', cast(x'D5C5C8FD' as text), '13800000002', '否', '否')"));
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    store = new Store;
    const QString path = QDir(store->dir.path()).filePath(QStringLiteral("hrdate.qzpt"));
    fuzzCheck(Database::createEmpty(path) && store->db.open(path), "the database opens");
    // The file is thrown away after the run: no waiting for the disk.
    store->db.execute(QStringLiteral("pragma synchronous=off"));
    store->db.execute(QStringLiteral("pragma journal_mode=memory"));
    store->db.execute(QStringLiteral("pragma locking_mode=exclusive"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Database &db = store->db;
    resetTable(db);
    const QByteArray bytes
        = CsvFormat::headerLine() + QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));

    // The lines the import is to count: every line after the first that holds a separating comma.
    int lines = 0;
    CsvFormat::Reader reader(bytes);
    CsvFormat::Record record;
    while (reader.next(record))
        lines += record.hasComma ? 1 : 0;

    ImportProgress progress;
    fuzzCheck(CsvImport::run(db, bytes, progress) == CsvImport::Outcome::Finished, "the import finishes");
    fuzzCheck(progress.lines == lines, "the import counts every data line");
    fuzzCheck(progress.added + progress.addFailed + progress.updated + progress.updateFailed == lines,
        "the four counters add up to the data lines");
    fuzzCheck(countRows(db, QStringLiteral("select count(*) from main_qzpt_com")) == 2 + progress.added,
        "every added line is one more record");
    fuzzCheck(countRows(db,
                  QStringLiteral("select count(*) from main_qzpt_com where yndg not in ('是','否') "
                                 "or yngs not in ('是','否') or yndg is null or yngs is null"))
            == 0,
        "every stored flag is 是 or 否");
    RecordSet check = db.query(QStringLiteral("pragma integrity_check"));
    check.step();
    fuzzCheck(!check.atEnd() && check.text(0) == QStringLiteral("ok"), "the database passes its integrity check");
    return 0;
}
