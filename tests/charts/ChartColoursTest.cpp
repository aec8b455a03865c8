#include "ChartColours.h"

#include <QTest>

// Slice colours: drawn within each item's range, and told apart from the slices they touch.
class ChartColoursTest : public QObject {
    Q_OBJECT

private slots:
    void monthsStayInTheirRanges();
    void rangeItemsStayInTheirRanges_data();
    void rangeItemsStayInTheirRanges();
    void neighboursDiffer_data();
    void neighboursDiffer();
    void colourReferenceHoldsRedLowest();
};

using Pairs = QList<QPair<int, int>>;

namespace {

bool inside(ChartColours::ColourRef colour, const ChartColours::Range &range)
{
    return colour >= range.low && colour <= range.high;
}

}

void ChartColoursTest::monthsStayInTheirRanges()
{
    QList<ChartColours::Range> ranges;
    for (int month = 1; month <= 12; ++month)
        ranges << ChartColours::monthRange(month);
    QCOMPARE(ranges.first().low, 101);
    QCOMPARE(ranges.first().high, 999999);
    QCOMPARE(ranges.last().low, 112);
    QCOMPARE(ranges.last().high, 11999988);

    for (int round = 0; round < 200; ++round) {
        const QList<ChartColours::ColourRef> colours = ChartColours::pick(ranges, QList<double>(12, 5));
        QCOMPARE(colours.size(), 12);
        for (int i = 0; i < 12; ++i)
            QVERIFY2(inside(colours.at(i), ranges.at(i)), qPrintable(QString::number(i)));
    }
}

void ChartColoursTest::rangeItemsStayInTheirRanges_data()
{
    QTest::addColumn<int>("yes");
    QTest::addColumn<int>("no");
    QTest::addColumn<qint64>("yesLow");
    QTest::addColumn<qint64>("noLow");

    QTest::newRow("none") << 0 << 0 << qint64(100) << qint64(500);
    QTest::newRow("some") << 120 << 3400 << qint64(220) << qint64(3900);
    // Near a million records a range's low end passes its high end; the high end is all it holds.
    QTest::newRow("low end past high end") << 999950 << 900000 << qint64(999999) << qint64(888888);
}

void ChartColoursTest::rangeItemsStayInTheirRanges()
{
    QFETCH(int, yes);
    QFETCH(int, no);
    QFETCH(qint64, yesLow);
    QFETCH(qint64, noLow);

    for (int round = 0; round < 200; ++round) {
        const QList<ChartColours::ColourRef> colours = ChartColours::pick(
            { ChartColours::yesRange(yes), ChartColours::noRange(no) }, { double(yes), double(no) });
        QVERIFY(colours.at(0) >= yesLow && colours.at(0) <= 999999);
        QVERIFY(colours.at(1) >= noLow && colours.at(1) <= 888888);
    }
}

void ChartColoursTest::neighboursDiffer_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<Pairs>("touching");

    QTest::newRow("every month drawn") << QList<double>(12, 3) << Pairs { { 0, 1 }, { 4, 5 }, { 10, 11 }, { 11, 0 } };
    // Months of 0 take no room, so the slices on either side of them meet.
    QTest::newRow("gaps") << QList<double> { 0, 4, 0, 0, 2, 0, 0, 0, 0, 0, 7, 0 }
                          << Pairs { { 1, 2 }, { 1, 4 }, { 4, 10 }, { 10, 1 } };
}

void ChartColoursTest::neighboursDiffer()
{
    QFETCH(QList<double>, values);
    QFETCH(Pairs, touching);

    QList<ChartColours::Range> ranges;
    for (int month = 1; month <= 12; ++month)
        ranges << ChartColours::monthRange(month);
    for (int round = 0; round < 100; ++round) {
        const QList<ChartColours::ColourRef> colours = ChartColours::pick(ranges, values);
        for (const auto &[a, b] : touching) {
            const QColor first = ChartColours::toColor(colours.at(a));
            const QColor second = ChartColours::toColor(colours.at(b));
            QVERIFY2(
                ChartColours::distinct(first, second), qPrintable(first.name() + QLatin1Char(' ') + second.name()));
        }
        for (ChartColours::ColourRef colour : colours)
            QVERIFY(ChartColours::distinct(ChartColours::toColor(colour), Qt::white));
    }

    QVERIFY(!ChartColours::distinct(QColor(200, 40, 40), QColor(205, 42, 40)));
    QVERIFY(ChartColours::distinct(QColor(200, 40, 40), QColor(40, 120, 200)));
}

void ChartColoursTest::colourReferenceHoldsRedLowest()
{
    QCOMPARE(ChartColours::toColor(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(ChartColours::toColor(0x00FF00), QColor(0, 255, 0));
    QCOMPARE(ChartColours::toColor(0x123456), QColor(0x56, 0x34, 0x12));
}

QTEST_MAIN(ChartColoursTest)
#include "ChartColoursTest.moc"
