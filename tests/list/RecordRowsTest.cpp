#include "RecordRows.h"

#include <QtTest>

#include <numeric>

namespace {

using Field = RecordRows::Field;

// One record's stored texts: an empty string stands for NULL where nulls says so.
struct Texts {
    QByteArray values[RecordRows::FieldCount];
    QByteArray date;
};

void append(RecordRows &rows, qint64 id, qint64 version, const Texts &t)
{
    RecordRows::StoredField fields[RecordRows::FieldCount];
    for (int f = 0; f < RecordRows::FieldCount; ++f)
        fields[f] = t.values[f].isNull() ? RecordRows::StoredField()
                                         : RecordRows::StoredField { t.values[f].constData(), t.values[f].size() };
    const RecordRows::StoredField date = t.date.isNull()
        ? RecordRows::StoredField()
        : RecordRows::StoredField { t.date.constData(), t.date.size() };
    rows.appendStored(id, 20150307, fields, version, date);
}

// A record whose texts take more than 64 KB, one whose remark alone does, and short ones around them.
std::vector<Texts> mixedRecords()
{
    std::vector<Texts> records;
    for (int i = 0; i < 6; ++i) {
        Texts t;
        for (int f = 0; f < RecordRows::FieldCount; ++f)
            t.values[f] = QByteArray("v") + QByteArray::number(f) + QByteArray::number(i);
        t.date = QByteArray("2015-03-0") + QByteArray::number(i);
        records.push_back(t);
    }
    records[1].values[Field::Bs] = QByteArray(70000, 'r');
    records[1].values[Field::Yngs] = QByteArray(); // NULL after a long field
    records[3].values[Field::Zt] = QByteArray(40000, 'a') + "2";
    records[3].values[Field::Tel] = QByteArray(40000, 'a') + "1";
    records[3].date = QByteArray();
    records[4].values[Field::Yps] = QByteArray(""); // empty, not NULL
    return records;
}

void verifyRow(const RecordRows &rows, int row, qint64 id, qint64 version, const Texts &t)
{
    QCOMPARE(rows.id(row), id);
    QCOMPARE(rows.version(row), version);
    for (int f = 0; f < RecordRows::FieldCount; ++f) {
        QCOMPARE(rows.isNull(row, Field(f)), t.values[f].isNull());
        QCOMPARE(rows.fieldBytes(row, Field(f)).toByteArray(), t.values[f].isNull() ? QByteArray("") : t.values[f]);
    }
    QCOMPARE(rows.dateTextBytes(row).data() == nullptr, t.date.isNull());
    QCOMPARE(rows.dateTextBytes(row).toByteArray(), t.date.isNull() ? QByteArray("") : t.date);
}

}

class RecordRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows with more than 64 KB of text keep their fields apart from the short ones', through a copy
    // row by row too; ids and versions keep all 64 bits.
    void longRowsKeepTheirFields()
    {
        const std::vector<Texts> records = mixedRecords();
        const qint64 big = (qint64(1) << 40) + 7;
        RecordRows rows;
        for (size_t i = 0; i < records.size(); ++i)
            append(rows, big + qint64(i), big * 3 + qint64(i), records[i]);
        RecordRows copy;
        for (int r = rows.size() - 1; r >= 0; --r)
            copy.appendRow(rows, r);
        for (size_t i = 0; i < records.size(); ++i) {
            verifyRow(rows, int(i), big + qint64(i), big * 3 + qint64(i), records[i]);
            verifyRow(copy, int(records.size() - 1 - i), big + qint64(i), big * 3 + qint64(i), records[i]);
        }
    }

    // Sorting by a field of long rows compares their bytes past the first sixteen, with and without a
    // helper thread (above 50,000 rows the halves are sorted apart and merged).
    void sortsLongAndManyRows_data()
    {
        QTest::addColumn<int>("fillers");
        QTest::addColumn<bool>("helper");
        QTest::newRow("a few") << 0 << false;
        QTest::newRow("many, alone") << 60000 << false;
        QTest::newRow("many, a helper") << 60000 << true;
    }

    void sortsLongAndManyRows()
    {
        QFETCH(int, fillers);
        QFETCH(bool, helper);
        std::vector<Texts> records = mixedRecords();
        for (int i = 0; i < fillers; ++i) {
            Texts t;
            t.values[Field::Tel] = QByteArray::number(i * 7919 % 1000);
            records.push_back(t);
        }
        RecordRows rows;
        for (size_t i = 0; i < records.size(); ++i)
            append(rows, qint64(i + 1), 1, records[i]);
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        for (const bool descending : { false, true }) {
            rows.sortByField(Field::Tel, descending, helper ? &pool : nullptr);
            std::vector<int> expected(records.size());
            std::iota(expected.begin(), expected.end(), 0);
            // NULL lowest, then the bytes; equal keys keep the order of reading.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const QByteArray &x = records[size_t(a)].values[Field::Tel];
                const QByteArray &y = records[size_t(b)].values[Field::Tel];
                const int c = x.isNull() != y.isNull() ? (x.isNull() ? -1 : 1) : x.compare(y);
                return descending ? c > 0 : c < 0;
            });
            for (int r = 0; r < rows.size(); ++r)
                QCOMPARE(rows.id(r), qint64(expected[size_t(r)] + 1));
        }
        // The long rows read the same in their new places.
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.id(r) == 2 || rows.id(r) == 4)
                verifyRow(rows, r, rows.id(r), 1, records[size_t(rows.id(r) - 1)]);
        }
    }
};

QTEST_GUILESS_MAIN(RecordRowsTest)
#include "RecordRowsTest.moc"
