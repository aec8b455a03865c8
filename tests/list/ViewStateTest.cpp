/*
 * Checks, without opening a store, how the state of the list's view becomes what the store is
 * asked and what the user reads. Most tests come in pairs: a _data function fills a table of
 * cases, and the test of the same name runs once per row. Header clicks or set fields change a
 * ViewState, ListViews::build turns it into a ListReading, and the reading and the captions are
 * compared with the row. Each run builds its own state, so cases don't depend on their order.
 */
#include "ViewState.h"
#include "RecordRows.h"
#include "RecordListModel.h"

#include <QtTest>

class ViewStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a run of header clicks asks of the store (an order of its own, or the newest first with
    // the text column ordered by the list), and the captions it writes. The rows each order gives
    // are in ReloadTest.
    void headerClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("reloads");
        // Enums travel as int, so the actual value has to be cast to int as well before QTEST
        // compares it with the column.
        QTest::addColumn<int>("order"); // StoredOrder
        QTest::addColumn<int>("sortField"); // RecordRows::Field, -1: none
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("sortedCaption"); // caption of the sorted column, "" when untouched
        QTest::addColumn<QString>("caption9");

        const int newest = int(StoredOrder::Newest);
        // The first click on a column sorts descending and each further one flips it: three clicks
        // give descending, ascending, descending. The store does this sort, so sortField stays -1.
        QTest::newRow("日期 once") << QList<int> { 2 } << true << int(StoredOrder::Date) << -1 << true
                                   << QStringLiteral("日期 ↓") << QStringLiteral("是否到岗");
        QTest::newRow("日期 twice") << QList<int> { 2, 2 } << true << int(StoredOrder::Date) << -1 << false
                                    << QStringLiteral("日期 ↑") << QStringLiteral("是否到岗");
        QTest::newRow("日期 three times") << QList<int> { 2, 2, 2 } << true << int(StoredOrder::Date) << -1 << true
                                          << QStringLiteral("日期 ↓") << QStringLiteral("是否到岗");
        // Column 9 is the sorted column here, so both caption columns expect the same short text
        // with its arrow.
        QTest::newRow("到岗 shortened") << QList<int> { 9 } << true << newest << int(RecordRows::Yndg) << true
                                        << QStringLiteral("到岗 ↓") << QStringLiteral("到岗 ↓");
        // Moving to another column starts descending again and gives column 9 its long caption
        // back.
        QTest::newRow("到岗 then 主体 restores 是否到岗")
            << QList<int> { 9, 4 } << true << newest << int(RecordRows::Zt) << true << QStringLiteral("主体 ↓")
            << QStringLiteral("是否到岗");
        QTest::newRow("录用 ascending") << QList<int> { 11, 11 } << true << newest << int(RecordRows::Yngs) << false
                                        << QStringLiteral("录用 ↑") << QStringLiteral("是否到岗");
        QTest::newRow("月份") << QList<int> { 1 } << true << int(StoredOrder::Month) << -1 << true
                              << QStringLiteral("月份 ↓") << QStringLiteral("是否到岗");
        QTest::newRow("星期 ascending") << QList<int> { 3, 3 } << true << int(StoredOrder::Weekday) << -1 << false
                                        << QStringLiteral("星期 ↑") << QStringLiteral("是否到岗");
        // For column 0 the direction is a filler: with the newest order and no sort field, neither
        // direction check below runs.
        QTest::newRow("hidden id column")
            << QList<int> { 0 } << false << newest << -1 << true << QString() << QString();
        // The click on column 0 takes the sort by column 5 away again: no sort field and no
        // captions are left.
        QTest::newRow("sorted, then hidden column")
            << QList<int> { 5, 0 } << false << newest << -1 << true << QString() << QString();
    }

    void headerClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, descending);
        ViewState state;
        bool reload = false;
        // Only the last click's answer is kept, so { 5, 0 } expects false whatever the click on 5
        // returned.
        for (int c : clicks)
            reload = state.clickHeader(c);
        QTEST(reload, "reloads");
        const ListReading reading = ListViews::build(state, {}, {});
        QTEST(int(reading.view.order), "order");
        QTEST(reading.sortField, "sortField");
        // The direction sits in one of two places: in the view when the store sorts, in
        // sortDescending when the list sorts by a text column.
        if (reading.view.order != StoredOrder::Newest)
            QCOMPARE(reading.view.direction == SortDirection::Descending, descending);
        if (reading.sortField >= 0)
            QCOMPARE(reading.sortDescending, descending);
        const QStringList captions = ListViews::sortedCaptions(state);
        QFETCH(QString, sortedCaption);
        if (sortedCaption.isEmpty()) {
            QVERIFY(captions.isEmpty());
        } else {
            // A failed QCOMPARE leaves the test function, so checking the size first keeps the
            // at() calls below within the list.
            QCOMPARE(captions.size(), RecordListModel::ColumnCount);
            QCOMPARE(captions.at(state.sortColumn), sortedCaption);
            QTEST(captions.at(9), "caption9");
            QCOMPARE(captions.at(10), QStringLiteral("备注（未到岗原因）"));
        }
    }

    // The texts a view writes into part 0 when it is read, and whether it counts as a search. Which
    // records each view holds is in ReloadTest and StoredEncodingTest.
    void readings_data()
    {
        QTest::addColumn<int>("kind"); // ViewKind
        QTest::addColumn<int>("field"); // RecordFields::Field, for a field search
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QString>("part0");

        // The field is a placeholder in rows that aren't a field search.
        QTest::newRow("all") << int(ViewKind::All) << 0 << QString() << QString();
        QTest::newRow("已到岗") << int(ViewKind::Arrived) << 0 << QString() << QString();
        QTest::newRow("未录用跟踪") << int(ViewKind::NotFollowedUp) << 0 << QString() << QString();
        QTest::newRow("电话号码") << int(ViewKind::FieldSearch) << int(RecordFields::Telephone) << QStringLiteral("138")
                                  << QStringLiteral("根据电话号码，搜索：138 的结果");
        // The search text says 备注, while the header of column 10 keeps its longer caption.
        QTest::newRow("备注 is named shortly")
            << int(ViewKind::FieldSearch) << int(RecordFields::Remark) << QStringLiteral("没来")
            << QStringLiteral("根据备注，搜索：没来 的结果");
        // The dates are those the test passes to build; years and months take two digits, so
        // 2015-03-01 reads 15年03月01日.
        QTest::newRow("时间") << int(ViewKind::DateRange) << 0 << QString()
                              << QStringLiteral("从15年03月01日到15年03月08日的信息");
    }

    void readings()
    {
        QFETCH(int, kind);
        QFETCH(int, field);
        QFETCH(QString, searchText);
        ViewState state;
        state.kind = ViewKind(kind);
        state.searchField = RecordFields::Field(field);
        state.searchText = searchText;
        const ListReading reading = ListViews::build(state, QDate(2015, 3, 1), QDate(2015, 3, 8));
        QTEST(reading.part0, "part0");
        // Ties the two together: a reading counts as a search exactly when it has a text for part
        // 0.
        QCOMPARE(reading.isSearch, !reading.part0.isEmpty());
        QCOMPARE(reading.view.kind, ViewKind(kind));
        QCOMPARE(reading.view.isWholeTable(), ViewKind(kind) == ViewKind::All);
        if (state.kind == ViewKind::FieldSearch)
            QCOMPARE(reading.view.searchText, searchText);
    }

    // The menu's entries and the search combo's items name their views and fields both ways.
    void captions()
    {
        const QStringList entries = ListViews::viewEntries();
        QCOMPARE(entries,
            (QStringList { QStringLiteral("所有信息"), QStringLiteral("已到岗"), QStringLiteral("未到岗"),
                QStringLiteral("已录用跟踪"), QStringLiteral("未录用跟踪") }));
        // The dereference relies on the comparison above, which has already stopped the test if an
        // entry is not one of the five.
        for (const QString &entry : entries)
            QCOMPARE(ListViews::entryOfView(*ListViews::viewOfEntry(entry)), entry);
        // An unknown entry must give no view, not fall back to one of the five.
        QVERIFY(!ListViews::viewOfEntry(QStringLiteral("别的")));
        QStringList fields;
        for (RecordFields::Field field : ListViews::searchFields())
            fields << ListViews::searchCaption(field);
        QCOMPARE(fields,
            (QStringList { QStringLiteral("主体"), QStringLiteral("邀约者"), QStringLiteral("应聘者"),
                QStringLiteral("电话号码"), QStringLiteral("面试人"), QStringLiteral("备注") }));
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
        // 12.5 becomes 13; rounding halves to the even number would give 12, which the 37.5 of 3
        // of 8 could not reveal.
        QTest::newRow("1 of 8, an exact half, rounds up") << 1 << 8 << 13;
        QTest::newRow("3 of 8") << 3 << 8 << 38;
        QTest::newRow("none") << 0 << 5 << 0;
        QTest::newRow("all") << 5 << 5 << 100;
        QTest::newRow("1 of 200, half of a percent") << 1 << 200 << 1;
        // Just under the half: 100 / 201 is about 0.498, so it rounds down to 0.
        QTest::newRow("1 of 201") << 1 << 201 << 0;
        // 99.9999 rounds to 100, so 100 percent does not mean that all are counted.
        QTest::newRow("large") << 999999 << 1000000 << 100;
    }

    void percentages()
    {
        QFETCH(int, n);
        QFETCH(int, total);
        QTEST(ListViews::percent(n, total), "percent");
    }

    void summaryTexts()
    {
        QCOMPARE(ListViews::summary(10, 3, 2),
            QStringLiteral("当前共：10人，到岗的有：3人（占总人数的30%），录用跟踪的有：2人（占总人数的20%）"));
        QCOMPARE(ListViews::summary(1, 1, 0),
            QStringLiteral("当前共：1人，到岗的有：1人（占总人数的100%），录用跟踪的有：0人（占总人数的0%）"));
        // With no records there is nothing to divide by, and a greeting stands in place of the
        // counts.
        QCOMPARE(ListViews::summary(0, 0, 0), QStringLiteral("欢迎使用《远帆招聘通》"));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ViewStateTest)
#include "ViewStateTest.moc"
