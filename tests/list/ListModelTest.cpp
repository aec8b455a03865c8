#include "ListColumn.h"
#include "RecordListController.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Record n of a small log: every field set, the flags and dates differing from record to record, and
// every third one with its texts empty.
Record recordNumber(int n)
{
    Record record;
    for (int f = 0; f < RecordFields::Count; ++f) {
        const auto field = RecordFields::Field(f);
        QString &value = RecordFields::value(record, field);
        switch (RecordFields::kind(field)) {
        case RecordFields::Kind::Date:
            value = QDate(2015, 1, 1).addDays(n * 37).toString(Qt::ISODate);
            break;
        case RecordFields::Kind::Flag:
            value = (n + f) % 2 ? Record::yes() : Record::no();
            break;
        case RecordFields::Kind::Text:
            value = n % 3 == 2 && !RecordFields::isKey(field) ? QString() : RecordFields::caption(field) + QString::number(n);
            break;
        }
    }
    return record;
}

}

class ListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt's model tester watches the list's model through every way its rows change: reloads of more
    // rows and of none, a sort by each column both ways, searches that find some and none, and every
    // view.
    void modelHoldsThroughEveryChange()
    {
        TestDatabase t;
        ScriptedPrompts prompts;
        RecordListController list(t.records(), prompts);
        list.setDateRangeSource([] { return std::make_pair(QDate(2015, 1, 1), QDate(2015, 12, 31)); });
        QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto settle = [&] { QVERIFY(QTest::qWaitFor([&] { return !list.isLoading(); }, 10000)); };

        list.reload({ true, QString() });
        QCOMPARE(list.model()->rowCount(), 0);
        for (int n = 0; n < 12; ++n)
            QVERIFY(t.records().insert(recordNumber(n)).ok());
        list.reload({ true, QString() });
        QCOMPARE(list.model()->rowCount(), 12);

        for (int c = RecordListModel::Month; c < RecordListModel::ColumnCount; ++c) {
            for (int click = 0; click < 2; ++click) {
                list.headerClicked(c);
                settle();
                QVERIFY2(list.model()->rowCount() == 12,
                    QMetaEnum::fromType<RecordListModel::Column>().valueToKey(c));
            }
        }
        for (const QString &entry : ListViews::viewEntries()) {
            list.showView(*ListViews::viewOfEntry(entry));
            settle();
        }
        for (RecordFields::Field field : ListViews::searchFields()) {
            list.fieldSearch(field, RecordFields::caption(field) + QStringLiteral("1"));
            settle();
            QVERIFY(list.model()->rowCount() > 0);
            list.fieldSearch(field, QStringLiteral("没有这样的值"));
            settle();
            QCOMPARE(list.model()->rowCount(), 0);
        }
        list.dateRangeSearch();
        settle();
        QVERIFY(list.model()->rowCount() > 0);
        list.showView(ViewKind::All);
        settle();
        QVERIFY(t.execute(QStringLiteral("delete from main_qzpt_com")));
        list.reload({ true, QString() });
        QCOMPARE(list.model()->rowCount(), 0);
    }

    // The columns and their captions come from RecordFields: each field's cell shows its value, its
    // header its caption; the id and the remark stand at the left, the rest in the middle.
    void columnsFollowTheFields()
    {
        TestDatabase t;
        ScriptedPrompts prompts;
        RecordListController list(t.records(), prompts);
        const Record record = recordNumber(0);
        QVERIFY(t.records().insert(record).ok());
        list.reload({ true, QString() });
        const RecordListModel &model = *list.model();
        QCOMPARE(model.columnCount(), RecordFields::Count + 3);
        const QMetaEnum columns = QMetaEnum::fromType<RecordListModel::Column>();
        for (int f = 0; f < RecordFields::Count; ++f) {
            const auto field = RecordFields::Field(f);
            const int column = ListColumn::ofField(field);
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), RecordFields::caption(field));
            QVERIFY2(model.cellText(0, column) == RecordFields::value(record, field), columns.valueToKey(column));
            QCOMPARE(RecordFields::value(model.recordAt(0), field), RecordFields::value(record, field));
        }
        QCOMPARE(model.headerData(RecordListModel::Month, Qt::Horizontal).toString(), QStringLiteral("月份"));
        QCOMPARE(model.headerData(RecordListModel::Weekday, Qt::Horizontal).toString(), QStringLiteral("星期"));
        for (int c = 0; c < RecordListModel::ColumnCount; ++c) {
            const bool left = c == RecordListModel::Id || c == RecordListModel::Remark;
            const int alignment = model.data(model.index(0, c), RecordListModel::AlignmentRole).toInt();
            QVERIFY2(bool(alignment & Qt::AlignLeft) == left, columns.valueToKey(c));
        }
    }
};

QTEST_MAIN(ListModelTest)
#include "ListModelTest.moc"
