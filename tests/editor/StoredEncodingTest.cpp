#include "AddedFields.h"
#include "ChartCounts.h"
#include "CsvFormat.h"
#include "CsvImport.h"
#include "EditorFixture.h"
#include "RecordEditor.h"
#include "TestFile.h"
#include "TextCodec.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
struct StoredRecord {
    const char *date;
    const char *zt;
    const char *yps;
    const char *tel;
    const char *yndg; // nullptr: NULL
    const char *bs;
    const char *yngs;
};

// 郑十 is the hard one: its GBK bytes (D6 A3 CA AE) are also valid UTF-8.
const StoredRecord records[] = {
    { "2015-03-07", "远帆", "张三", "13800000001", "是", "电话未接通", "否" },
    { "2015-03-08", "青禾", "李四", "13900000002", "否", "", "是" },
    { "2015-04-01", "墨川", "郑十", "13800000003", "是", "已入职", "是" },
    { "2015-04-02", "远帆", "王五", "13700000004", "否", "薪资不合适", "否" },
    { "2014-12-31", "青禾", "阿明", "13800000005", nullptr, "", nullptr },
};

QVariant stored(const char *text, bool gbk)
{
    if (!text)
        return QVariant();
    const QString value = QString::fromUtf8(text);
    return gbk ? QVariant(TextCodec::toGbk(value)) : QVariant(value);
}
}

// The same operations on a database written by this program (UTF-8), one written by an older
// program (GBK bytes) and one that mixes both, give the same results.
class StoredEncodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Another tool may also have stored its GBK bytes as BLOBs, which the list shows as their text.
    void sameResultsWhateverTheStoredEncoding_data()
    {
        QTest::addColumn<int>("kind"); // 0 UTF-8, 1 GBK, 2 every other record GBK, 3 and 4 the same as BLOBs
        QTest::newRow("UTF-8 file") << 0;
        QTest::newRow("GBK file") << 1;
        QTest::newRow("mixed file") << 2;
        QTest::newRow("GBK BLOB file") << 3;
        QTest::newRow("mixed file with BLOBs") << 4;
    }

    void sameResultsWhateverTheStoredEncoding()
    {
        QFETCH(int, kind);
        EditorFixture f;
        int i = 0;
        for (const StoredRecord &r : records) {
            const bool gbk = kind == 1 || kind == 3 || ((kind == 2 || kind == 4) && i++ % 2 == 0);
            const QString sql = QStringLiteral("insert into main_qzpt_com (addtime,zt,yys,yps,tel,msr,yndg,bs,yngs) "
                                               "values(?,?,'小李',?,?,'刘经理',?,?,?)");
            QString blobSql = sql;
            blobSql.replace(QStringLiteral(",?"), QStringLiteral(",cast(? as blob)"));
            QVERIFY(f.store.db().execute(gbk && kind >= 3 ? blobSql : sql,
                { QString::fromLatin1(r.date), stored(r.zt, gbk), stored(r.yps, gbk), stored(r.tel, gbk),
                    stored(r.yndg, gbk), stored(r.bs, gbk), stored(r.yngs, gbk) }));
        }
        if (kind >= 3) {
            QCOMPARE(f.store.db().number(QStringLiteral("select count(*) from main_qzpt_com where typeof(yps)='blob'")),
                kind == 3 ? 5 : 3);
        }
        const auto names = [&f] {
            QStringList result;
            for (int row = 0; row < f.list.model()->rowCount(); ++row)
                result << f.list.model()->cellText(row, 6);
            return result;
        };
        const auto view = [&](const char *entry) {
            f.list.showView(*ListViews::viewOfEntry(QString::fromUtf8(entry)));
            QTest::qWaitFor([&f] { return !f.list.isLoading(); }, 10000);
            return names();
        };
        QString summary;
        connect(&f.list, &RecordListController::summaryChanged, this, [&summary](const QString &s) { summary = s; });

        QCOMPARE(view("所有信息"), (QStringList { "阿明", "王五", "郑十", "李四", "张三" }));
        QCOMPARE(
            summary, QStringLiteral("当前共：5人，到岗的有：2人（占总人数的40%），录用跟踪的有：2人（占总人数的40%）"));
        QCOMPARE(f.list.model()->cellText(2, 4), QStringLiteral("墨川"));
        QCOMPARE(view("已到岗"), (QStringList { "郑十", "张三" }));
        QCOMPARE(view("未到岗"), (QStringList { "阿明", "王五", "李四" }));
        QCOMPARE(view("已录用跟踪"), (QStringList { "郑十", "李四" }));

        f.list.fieldSearch(RecordFields::Applicant, QStringLiteral("张"));
        QCOMPARE(names(), QStringList { "张三" });
        f.list.fieldSearch(RecordFields::Applicant, QStringLiteral("郑十"));
        QCOMPARE(names(), QStringList { "郑十" });
        f.list.fieldSearch(RecordFields::Remark, QStringLiteral("未接通"));
        QCOMPARE(names(), QStringList { "张三" });
        f.list.fieldSearch(RecordFields::Telephone, QStringLiteral("138"));
        QCOMPARE(names(), (QStringList { "阿明", "郑十", "张三" }));

        view("所有信息");
        f.list.headerClicked(6);
        f.list.headerClicked(6);
        QCOMPARE(names(), (QStringList { "阿明", "李四", "王五", "张三", "郑十" }));

        // The duplicate check refuses a pair stored in either encoding.
        {
            RecordEditor editor(f.session, EditorMode::New, Record());
            editor.show();
            control<QLineEdit>(&editor, "编辑框1")->setText(QStringLiteral("郑十"));
            control<QLineEdit>(&editor, "编辑框2")->setText(QStringLiteral("13800000003"));
            QTest::mouseClick(control<QPushButton>(&editor, "按钮1"), Qt::LeftButton);
        }
        QCOMPARE(f.prompts.texts(), QStringList { QStringLiteral("该应聘者已存在！请勿重复添加！") });

        // The import finds the stored pair and updates it.
        QStringEncoder gbk("GB18030");
        ImportProgress progress;
        CsvImport::run(f.store.db(),
            CsvFormat::headerLine()
                + gbk.encode(AddedFields::lines(
                    QStringLiteral("4月份,2015-04-01,周三,墨川,小李,郑十,13800000003,刘经理,是,新,是\r\n"))),
            progress);
        QCOMPARE(progress.updated.load(), 1);
        QCOMPARE(progress.added.load(), 0);

        const auto monthly = ChartCounts::monthly(f.store.db(), 2015, MonthlyMeasure::Arrived);
        QVERIFY(monthly);
        QCOMPARE((*monthly)[2], 1);
        QCOMPARE((*monthly)[3], 1);
        const auto range = ChartCounts::range(
            f.store.db(), QDate(2015, 3, 1), QDate(2015, 4, 30), ChartCounts::RangeMeasure::Arrived);
        QVERIFY(range);
        QCOMPARE(range->yes, 2);
        QCOMPARE(range->no, 2);
    }

    // Names this program stored with letters of other scripts show in the list as stored, beside
    // names an older program stored as GBK, whose bytes may be valid UTF-8 too (郑十, 郑伟). A file in
    // which no value is invalid UTF-8 holds none of an older program: there even the values that
    // read better as GBK (a lone é, the UTF-8 of the characters that 郑十's bytes encode) show as
    // stored, once the first reload of all records has seen the whole file.
    void listShowsNamesAsStored_data()
    {
        QTest::addColumn<QStringList>("utf8");
        QTest::addColumn<QStringList>("gbk");
        QTest::addColumn<QStringList>("foundByZheng"); // a search of 应聘者 for 郑
        const QStringList names { QStringLiteral("Müller GmbH"), QStringLiteral("Zoë"), QStringLiteral("José"),
            QStringLiteral("Ольга"), QStringLiteral("Σοφία"), QStringLiteral("Dvořák") };
        QTest::newRow("file of UTF-8 alone")
            << names + QStringList { QStringLiteral("é"), QString::fromUtf16(u"\u05A3\u02AE") } << QStringList()
            << QStringList();
        QTest::newRow("file with GBK values")
            << names << QStringList { QStringLiteral("张三"), QStringLiteral("郑十"), QStringLiteral("郑伟") }
            << QStringList { QStringLiteral("郑伟"), QStringLiteral("郑十") };
    }

    void listShowsNamesAsStored()
    {
        QFETCH(QStringList, utf8);
        QFETCH(QStringList, gbk);
        QFETCH(QStringList, foundByZheng);
        EditorFixture f;
        const QString insert
            = QStringLiteral("insert into main_qzpt_com (addtime,zt,yps,tel) values('2015-03-07',?,?,'1')");
        for (const QString &name : utf8)
            QVERIFY(f.store.db().execute(insert, { name, name }));
        for (const QString &name : gbk)
            QVERIFY(f.store.db().execute(insert, { TextCodec::toGbk(name), TextCodec::toGbk(name) }));
        f.reloadList();
        QTRY_VERIFY(!f.list.isLoading());
        QStringList shown;
        for (int row = f.list.model()->rowCount() - 1; row >= 0; --row) {
            shown << f.list.model()->cellText(row, 6);
            QCOMPARE(f.list.model()->cellText(row, 4), shown.last());
        }
        QCOMPARE(shown, utf8 + gbk);

        f.list.fieldSearch(RecordFields::Applicant, QStringLiteral("郑"));
        QTRY_VERIFY(!f.list.isLoading());
        QStringList found;
        for (int row = 0; row < f.list.model()->rowCount(); ++row)
            found << f.list.model()->cellText(row, 6);
        QCOMPARE(found, foundByZheng);
    }

    // Each name and remark reads back as itself, stored in either encoding.
    void storedTextIsReadAsItself_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : { "张三", "郑十", "李四", "王五", "欧阳娜娜", "梅", "隆", "路", "艾力·买买提",
                 "电话未接通，改天再约", "薪资不合适（另有打算）", "★重点", "13800000001", "No.1 远帆" })
            QTest::newRow(t) << QString::fromUtf8(t);
    }

    void storedTextIsReadAsItself()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        const QByteArray gbk = TextCodec::toGbk(text);
        QCOMPARE(TextCodec::fromStored(utf8.constData(), utf8.size()), text);
        QCOMPARE(TextCodec::fromStored(gbk.constData(), gbk.size()), text);
    }
};

QTEST_MAIN(StoredEncodingTest)
#include "StoredEncodingTest.moc"
