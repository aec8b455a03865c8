#pragma once

#include "TestDatabase.h"

#include <QDate>
#include <QStringList>
#include <QTest>

#include <algorithm>

// Records whose dates were stored in the forms other tools write, beside ones that read as no date,
// and the ranges of days that hold each: the list's date-range search and the range chart take
// every record into the range of the day the list shows for it.
namespace StoredDateForms {

// The applicant of each record: its stored date, or for the BLOB "blob " and its bytes.
inline QStringList names()
{
    return { "2015-03-07", "2015-03-07 10:00:00", "2015-03-07T10:00", "2015/3/7", "2015-3-7", "2015.03.07",
        QStringLiteral("2015年3月7日"), " 2015-03-07", "2015-03-1", "2015-02-30", "2015-03-07x", "2016/3/7",
        "2014.12.31", "0999-03-07", "blob 2015/3/8" };
}

// Stores every record, or the one named.
inline void store(TestDatabase &t, const QString &only = QString())
{
    for (const QString &name : names()) {
        if (!only.isNull() && name != only)
            continue;
        if (name.startsWith(QStringLiteral("blob ")) && TestDatabase::onServer()) {
            // A server keeps no BLOB in a text column: there the record holds the date as text.
            t.insert({ name.mid(5), QString(), QString(), name, QString(), QString(), QStringLiteral("是"), QString(),
                QStringLiteral("否") });
        } else if (name.startsWith(QStringLiteral("blob "))) {
            // Another tool's BLOB of the date's bytes, which the list shows as the date it holds.
            QVERIFY(t.execute(QStringLiteral("insert into main_qzpt_com (addtime,yps,yndg,yngs) "
                                             "values (cast(? as blob),?,?,?)"),
                { name.mid(5), name, QStringLiteral("是"), QStringLiteral("否") }));
        } else {
            t.insert({ name, QString(), QString(), name, QString(), QString(), QStringLiteral("是"), QString(),
                QStringLiteral("否") });
        }
    }
}

inline void addRanges()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("names"); // sorted
    const QStringList march7 { " 2015-03-07", "2015-03-07", "2015-03-07 10:00:00", "2015-03-07T10:00", "2015-3-7",
        "2015.03.07", "2015/3/7", "2015年3月7日" };
    const auto sorted = [](QStringList names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    QTest::newRow("the day itself") << QDate(2015, 3, 7) << QDate(2015, 3, 7) << sorted(march7);
    QTest::newRow("the day after") << QDate(2015, 3, 8) << QDate(2015, 3, 8) << QStringList { "blob 2015/3/8" };
    QTest::newRow("March") << QDate(2015, 3, 1) << QDate(2015, 3, 31)
                           << sorted(march7 + QStringList { "2015-03-1", "blob 2015/3/8" });
    // 2015-03-1 is the first of March, although its text sorts among the middle of the month.
    QTest::newRow("the middle of March") << QDate(2015, 3, 5) << QDate(2015, 3, 20)
                                         << sorted(march7 + QStringList { "blob 2015/3/8" });
    QTest::newRow("the last day of the year") << QDate(2015, 12, 31) << QDate(2015, 12, 31) << QStringList {};
    // 2015-02-30 sorts between them as text but is no day.
    QTest::newRow("the end of February") << QDate(2015, 2, 28) << QDate(2015, 3, 1) << QStringList { "2015-03-1" };
    QTest::newRow("over the turn of the year") << QDate(2014, 12,
        1) << QDate(2016, 3, 6) << sorted(march7 + QStringList { "2015-03-1", "blob 2015/3/8", "2014.12.31" });
    QTest::newRow("a year of three digits") << QDate(999, 3, 1) << QDate(999, 3, 31) << QStringList { "0999-03-07" };
    QTest::newRow("first day after the last") << QDate(2015, 3, 8) << QDate(2015, 3, 6) << QStringList {};
}

} // namespace StoredDateForms
