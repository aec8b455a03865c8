/*
 * Checks the colours ChartColours gives to chart slices. Four of the tests build a list of ranges,
 * one per month or a yes and no pair, pass it to pick with the slice values, and test the colour
 * at each position against the range or the neighbour at that position. The others leave pick out
 * and test what those checks lean on: lightness, hue and chroma against known figures, the
 * verdicts of distinct and suitsASlice, and the byte order toColor reads. No state passes from one
 * test to the next.
 */
#include "ChartColours.h"

#include <QTest>

#include <cmath>

// Slice colours: drawn within each item's range, and told apart from the slices they touch.
class ChartColoursTest : public QObject {
    Q_OBJECT

private slots:
    void monthsStayInTheirRanges();
    // Qt Test pairs a data slot with its test by name, the test's name plus _data, and then runs
    // the test once for each row. Rename both together, or QFETCH finds no column.
    void rangeItemsStayInTheirRanges_data();
    void rangeItemsStayInTheirRanges();
    void neighboursDiffer_data();
    void neighboursDiffer();
    void rangeItemsDiffer();
    void measuresFollowCielab_data();
    void measuresFollowCielab();
    void whatTellsApart();
    void colourReferenceHoldsRedLowest();
};

using Pairs = QList<QPair<int, int>>;

namespace {

// Both ends belong to the range.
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
    // The ends checked for January and December fit 100 + month and month * 999999: 12 gives 112
    // and 11999988.
    QCOMPARE(ranges.first().low, 101);
    QCOMPARE(ranges.first().high, 999999);
    QCOMPARE(ranges.last().low, 112);
    QCOMPARE(ranges.last().high, 11999988);

    // The input stays the same in each round, so a pick that varies from call to call gets 200
    // chances to leave a range.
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
    // Rows must supply exactly the column's type, hence the qint64 casts: a bare 100 would be an
    // int.
    QTest::addColumn<qint64>("yesLow");
    QTest::addColumn<qint64>("noLow");

    QTest::newRow("none") << 0 << 0 << qint64(100) << qint64(500);
    // The low ends grow with the count: 120 + 100 = 220 for yes, 3400 + 500 = 3900 for no.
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
        // The upper bounds are the same for every row; just the low ends come from the data.
        QVERIFY(colours.at(0) >= yesLow && colours.at(0) <= 999999);
        QVERIFY(colours.at(1) >= noLow && colours.at(1) <= 888888);
    }
}

void ChartColoursTest::neighboursDiffer_data()
{
    QTest::addColumn<QList<double>>("values");
    // Pairs hold zero-based positions in values, so { 11, 0 } is December against January, where
    // the circle closes. In the gaps row { 1, 2 } sets a drawn month against one of 0: the empty
    // month must still get a colour that differs.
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
            const QString pair = first.name() + QLatin1Char(' ') + second.name();
            // Lightness and hue must both differ; a large step in one does not make up for a small
            // step in the other.
            QVERIFY2(
                std::abs(ChartColours::lightness(first) - ChartColours::lightness(second)) >= 15, qPrintable(pair));
            const double hueStep = std::abs(ChartColours::hue(first) - ChartColours::hue(second));
            // Hue is an angle, so the shorter way round counts: 350 and 10 are 340 apart by
            // subtraction but 20 by the circle, which is too close.
            QVERIFY2(std::min(hueStep, 360 - hueStep) >= 30, qPrintable(pair));
        }
        // Three nearly black months in a row were seen: every slice is a clear colour now.
        for (ChartColours::ColourRef colour : colours) {
            const QColor shade = ChartColours::toColor(colour);
            QVERIFY2(
                ChartColours::lightness(shade) >= 25 && ChartColours::lightness(shade) <= 85, qPrintable(shade.name()));
            // The lightness limits let a middle grey through; the chroma floor is what rules it
            // out.
            QVERIFY2(ChartColours::chroma(shade) >= 20, qPrintable(shade.name()));
        }
    }
}

void ChartColoursTest::rangeItemsDiffer()
{
    // The counts move the low ends of both ranges: yes runs from 0 to 7363 and no from 1 to 2190,
    // so the first round also covers a yes slice of 0.
    for (int round = 0; round < 200; ++round) {
        const int yes = round * 37;
        const int no = round * 11 + 1;
        const QList<ChartColours::ColourRef> colours = ChartColours::pick(
            { ChartColours::yesRange(yes), ChartColours::noRange(no) }, { double(yes), double(no) });
        const QColor first = ChartColours::toColor(colours.at(0));
        const QColor second = ChartColours::toColor(colours.at(1));
        QVERIFY2(ChartColours::distinct(first, second), qPrintable(first.name() + QLatin1Char(' ') + second.name()));
    }
}

// Lightness and hue as the CIE defines them (sRGB under D65), from published values.
void ChartColoursTest::measuresFollowCielab_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("lightness");
    QTest::addColumn<double>("hue");
    QTest::newRow("red") << QColor(255, 0, 0) << 53.24 << 40.0;
    QTest::newRow("green") << QColor(0, 255, 0) << 87.73 << 136.0;
    QTest::newRow("blue") << QColor(0, 0, 255) << 32.30 << 306.3;
    QTest::newRow("yellow") << QColor(255, 255, 0) << 97.14 << 102.9;
    // A hue of -1 marks colours without one: in a grey the hue angle means nothing, so the test
    // asks for a chroma near 0 instead.
    QTest::newRow("middle grey") << QColor(119, 119, 119) << 50.03 << -1.0;
    QTest::newRow("white") << QColor(255, 255, 255) << 100.0 << -1.0;
}

void ChartColoursTest::measuresFollowCielab()
{
    QFETCH(QColor, colour);
    QFETCH(double, lightness);
    QFETCH(double, hue);
    QVERIFY2(std::abs(ChartColours::lightness(colour) - lightness) < 0.1,
        qPrintable(QString::number(ChartColours::lightness(colour))));
    // Plain subtraction is enough here, since the expected hues, 40 to 306.3, lie far from where
    // the circle wraps.
    if (hue >= 0)
        QVERIFY2(
            std::abs(ChartColours::hue(colour) - hue) < 0.5, qPrintable(QString::number(ChartColours::hue(colour))));
    else
        QVERIFY(ChartColours::chroma(colour) < 0.5);
}

void ChartColoursTest::whatTellsApart()
{
    // One hue in two shades, two hues of one lightness, and nearly black colours do not.
    QVERIFY(!ChartColours::distinct(QColor(200, 40, 40), QColor(120, 20, 20)));
    QVERIFY(!ChartColours::distinct(QColor(200, 40, 40), QColor(40, 120, 200)));
    QVERIFY(!ChartColours::suitsASlice(QColor(30, 20, 0)));
    QVERIFY(!ChartColours::suitsASlice(QColor(10, 30, 5)));
    // Middle grey is neither too dark nor too light but has no chroma; the next colour is nearly
    // white.
    QVERIFY(!ChartColours::suitsASlice(QColor(128, 128, 128)));
    QVERIFY(!ChartColours::suitsASlice(QColor(250, 250, 240)));
    // A dark red beside a light green does.
    QVERIFY(ChartColours::distinct(QColor(160, 30, 30), QColor(150, 220, 120)));
    QVERIFY(ChartColours::suitsASlice(QColor(160, 30, 30)));
}

void ChartColoursTest::colourReferenceHoldsRedLowest()
{
    QCOMPARE(ChartColours::toColor(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(ChartColours::toColor(0x00FF00), QColor(0, 255, 0));
    // Three different bytes show up any swap: 0x56, the lowest, is red and 0x12, the highest, is
    // blue. Pure green above would pass with red and blue exchanged.
    QCOMPARE(ChartColours::toColor(0x123456), QColor(0x56, 0x34, 0x12));
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(ChartColoursTest)
#include "ChartColoursTest.moc"
