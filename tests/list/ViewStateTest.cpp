#include "ViewState.h"
#include "StoredDateRange.h"

#include <QtTest>

class ViewStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("orderClause");
        QTest::addColumn<QString>("sortedCaption"); // caption of the sorted column, "" when untouched
        QTest::addColumn<QString>("caption9");

        QTest::newRow("日期 once") << QList<int> { 2 } << true << QStringLiteral(" order by addtime desc, id desc")
                                   << QStringLiteral("日期 ↓") << QStringLiteral("是否到岗");
        QTest::newRow("日期 twice") << QList<int> { 2, 2 } << true << QStringLiteral(" order by addtime asc, id desc")
                                    << QStringLiteral("日期 ↑") << QStringLiteral("是否到岗");
        QTest::newRow("日期 three times")
            << QList<int> { 2, 2, 2 } << true << QStringLiteral(" order by addtime desc, id desc")
            << QStringLiteral("日期 ↓") << QStringLiteral("是否到岗");
        QTest::newRow("到岗 shortened") << QList<int> { 9 } << true
                                        << QStringLiteral(" order by gbk(yndg) desc, id desc")
                                        << QStringLiteral("到岗 ↓") << QStringLiteral("到岗 ↓");
        QTest::newRow("到岗 then 主体 restores 是否到岗")
            << QList<int> { 9, 4 } << true << QStringLiteral(" order by gbk(zt) desc, id desc")
            << QStringLiteral("主体 ↓") << QStringLiteral("是否到岗");
        QTest::newRow("录用 ascending") << QList<int> { 11, 11 } << true
                                        << QStringLiteral(" order by gbk(yngs) asc, id desc")
                                        << QStringLiteral("录用 ↑") << QStringLiteral("是否到岗");
        QTest::newRow("月份") << QList<int> { 1 } << true
                              << QStringLiteral(" order by strftime('%m',addtime) desc, id desc")
                              << QStringLiteral("月份 ↓") << QStringLiteral("是否到岗");
        QTest::newRow("星期 ascending") << QList<int> { 3, 3 } << true
                                        << QStringLiteral(" order by strftime('%w',addtime) asc, id desc")
                                        << QStringLiteral("星期 ↑") << QStringLiteral("是否到岗");
        QTest::newRow("hidden id column")
            << QList<int> { 0 } << false << QStringLiteral(" order by id desc") << QString() << QString();
        QTest::newRow("sorted, then hidden column")
            << QList<int> { 5, 0 } << false << QStringLiteral(" order by id desc") << QString() << QString();
    }

    void headerClicks()
    {
        QFETCH(QList<int>, clicks);
        ViewState state;
        bool reload = false;
        for (int c : clicks)
            reload = state.clickHeader(c);
        QTEST(reload, "reloads");
        QTEST(ListQueries::orderClause(state), "orderClause");
        const QStringList captions = ListQueries::sortedCaptions(state);
        QFETCH(QString, sortedCaption);
        if (sortedCaption.isEmpty()) {
            QVERIFY(captions.isEmpty());
        } else {
            QCOMPARE(captions.size(), 12);
            QCOMPARE(captions.at(state.sortColumn), sortedCaption);
            QTEST(captions.at(9), "caption9");
            QCOMPARE(captions.at(10), QStringLiteral("备注（未到岗原因）"));
        }
    }

    void statements_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("part0");
        // A flag matches 是 as this program stores it (UTF-8) and as GBK bytes from an older program.
        const QVariantList yesForms { QStringLiteral("是"), QVariant(QByteArray("\xCA\xC7")) };

        QTest::newRow("all") << QString() << QString() << QStringLiteral("select * from main_qzpt_com order by id desc")
                             << QVariantList() << QString();
        QTest::newRow("已到岗") << QStringLiteral("已到岗") << QString()
                                << QStringLiteral(
                                       "select * from main_qzpt_com where cast(yndg as text) in (?,?) order by id desc")
                                << yesForms << QString();
        QTest::newRow("未到岗")
            << QStringLiteral("未到岗") << QString()
            << QStringLiteral(
                   "select * from main_qzpt_com where not cast(yndg as text) in (?,?) or yndg is null order by id desc")
            << yesForms << QString();
        QTest::newRow("已录用跟踪")
            << QStringLiteral("已录用跟踪") << QString()
            << QStringLiteral("select * from main_qzpt_com where cast(yngs as text) in (?,?) order by id desc")
            << yesForms << QString();
        QTest::newRow("未录用跟踪")
            << QStringLiteral("未录用跟踪") << QString()
            << QStringLiteral(
                   "select * from main_qzpt_com where not cast(yngs as text) in (?,?) or yngs is null order by id desc")
            << yesForms << QString();
        QTest::newRow("电话号码") << QStringLiteral("电话号码") << QStringLiteral("138")
                                  << QStringLiteral(
                                         "select * from main_qzpt_com where cast(tel as text) like ? order by id desc")
                                  << QVariantList { QStringLiteral("%138%") }
                                  << QStringLiteral("根据电话号码，搜索：138 的结果");
        QTest::newRow("备注")
            << QStringLiteral("备注") << QStringLiteral("没来")
            << QStringLiteral(
                   "select * from main_qzpt_com where (cast(bs as text) like ? or gbkcontains(bs, ?)) order by id desc")
            << QVariantList { QStringLiteral("%没来%"), QVariant(QByteArray("\xC3\xBB\xC0\xB4")) }
            << QStringLiteral("根据备注，搜索：没来 的结果");
        // The stored dates are compared as dates, whatever their form: the list and the range chart test it.
        QVariantList rangeValues;
        const QString range = StoredDateRange::condition(QDate(2015, 3, 1), QDate(2015, 3, 8), rangeValues);
        QTest::newRow("时间") << QStringLiteral("时间") << QString()
                              << QStringLiteral("select * from main_qzpt_com where ") + range
                + QStringLiteral(" order by id desc")
                              << rangeValues << QStringLiteral("从15年03月01日到15年03月08日的信息");
        QTest::newRow("unknown view lists everything")
            << QStringLiteral("别的") << QString() << QStringLiteral("select * from main_qzpt_com order by id desc")
            << QVariantList() << QString();
    }

    void statements()
    {
        QFETCH(QString, view);
        QFETCH(QString, searchText);
        ViewState state;
        state.view = view;
        state.searchText = searchText;
        const ListQuery query = ListQueries::build(state, QDate(2015, 3, 1), QDate(2015, 3, 8));
        QTEST(query.sql, "sql");
        QTEST(query.values, "values");
        QTEST(query.part0, "part0");
        QCOMPARE(query.isSearch, !query.part0.isEmpty());
    }

    void percentages_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("2 of 3") << 2 << 3 << 67;
        QTest::newRow("4 of 7") << 4 << 7 << 57;
        QTest::newRow("3 of 10") << 3 << 10 << 30;
        QTest::newRow("1 of 8, an exact half, rounds up") << 1 << 8 << 13;
        QTest::newRow("3 of 8") << 3 << 8 << 38;
        QTest::newRow("none") << 0 << 5 << 0;
        QTest::newRow("all") << 5 << 5 << 100;
        QTest::newRow("1 of 200, half of a percent") << 1 << 200 << 1;
        QTest::newRow("1 of 201") << 1 << 201 << 0;
        QTest::newRow("large") << 999999 << 1000000 << 100;
    }

    void percentages()
    {
        QFETCH(int, n);
        QFETCH(int, total);
        QTEST(ListQueries::percent(n, total), "percent");
    }

    void summaryTexts()
    {
        QCOMPARE(ListQueries::summary(10, 3, 2),
            QStringLiteral("当前共：10人，到岗的有：3人（占总人数的30%），录用跟踪的有：2人（占总人数的20%）"));
        QCOMPARE(ListQueries::summary(1, 1, 0),
            QStringLiteral("当前共：1人，到岗的有：1人（占总人数的100%），录用跟踪的有：0人（占总人数的0%）"));
        QCOMPARE(ListQueries::summary(0, 0, 0), QStringLiteral("欢迎使用《远帆招聘通》"));
    }
};

QTEST_GUILESS_MAIN(ViewStateTest)
#include "ViewStateTest.moc"
