#include "PieLabelLayout.h"

#include <QTest>

#include <cmath>
#include <numeric>

namespace {

// The slices of a pie of these counts, as the chart draws them: clockwise from twelve o'clock, each
// label as wide as "11月份 200人 96.6%" at the chart's size.
QList<PieLabelLayout::Slice> pie(const QList<int> &counts)
{
    const double total = std::accumulate(counts.cbegin(), counts.cend(), 0.0);
    QList<PieLabelLayout::Slice> slices;
    double angle = 0;
    for (int count : counts) {
        const double span = total > 0 ? 360.0 * count / total : 0;
        slices.append({ angle, span, QSizeF(118, 17) });
        angle += span;
    }
    return slices;
}

} // namespace

// Where the labels of the pie's slices go: never on one another, on a leader line or on the pie.
class PieLabelLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void labelsKeepApart_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("fewestLabels");
        const QRectF window(8, 40, 470, 460);
        const QRectF page(8, 40, 620, 690);
        const QList<int> heap { 200, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0 };
        QTest::newRow("heap of small months") << heap << window << 2;
        QTest::newRow("heap of small months, printed") << heap << page << 2;
        QTest::newRow("two small neighbours") << QList<int> { 30, 25, 1, 1, 20, 30, 0, 0, 12, 0, 22, 0 } << window << 7;
        QTest::newRow("twelve alike") << QList<int>(12, 5) << window << 12;
        QTest::newRow("alternating") << QList<int> { 9, 1, 8, 1, 7, 1, 6, 1, 5, 1, 4, 1 } << page << 6;
        QTest::newRow("one month") << QList<int> { 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0 } << window << 1;
        QTest::newRow("two items") << QList<int> { 1, 999 } << window << 2;
        QTest::newRow("no room for labels") << heap << QRectF(0, 0, 150, 120) << 0;
    }

    void labelsKeepApart()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QRectF, area);
        QFETCH(int, fewestLabels);
        const QList<PieLabelLayout::Slice> slices = pie(counts);
        const PieLabelLayout::Result layout = PieLabelLayout::layout(area, slices);

        QVERIFY(layout.radius > 0);
        QVERIFY(area.contains(
            QRectF(layout.centre, QSizeF()).adjusted(-layout.radius, -layout.radius, layout.radius, layout.radius)));
        QVERIFY2(layout.labels.size() >= fewestLabels, qPrintable(QString::number(layout.labels.size())));
        for (const PieLabelLayout::Label &label : layout.labels) {
            QVERIFY(counts.at(label.slice) > 0);
            QVERIFY(area.contains(label.rect));
            QVERIFY(!PieLabelLayout::touchesCircle(label.rect, layout.centre, layout.radius));
            // The leader line leaves the middle of the slice's own rim.
            const double middle
                = (slices.at(label.slice).startAngle + slices.at(label.slice).angleSpan / 2) * M_PI / 180;
            const QPointF rim = layout.centre + layout.radius * QPointF(std::sin(middle), -std::cos(middle));
            QVERIFY(QLineF(rim, label.edge).length() < 0.5);
            for (const PieLabelLayout::Label &other : layout.labels) {
                if (&other == &label)
                    continue;
                QVERIFY(!label.rect.intersects(other.rect));
                for (int step = 0; step <= 10; ++step)
                    QVERIFY(!other.rect.contains(label.edge + (label.end - label.edge) * (step / 10.0)));
            }
        }
        // The largest slice keeps its label whenever any label has room.
        if (!layout.labels.isEmpty()) {
            const int largest = int(std::max_element(counts.cbegin(), counts.cend()) - counts.cbegin());
            QVERIFY(std::any_of(layout.labels.cbegin(), layout.labels.cend(),
                [&](const PieLabelLayout::Label &label) { return label.slice == largest; }));
        }
    }
};

QTEST_MAIN(PieLabelLayoutTest)
#include "PieLabelLayoutTest.moc"
