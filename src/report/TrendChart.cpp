#include "TrendChart.h"

#include "ChartColours.h"
#include "Controls.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace TrendChart {

QList<QColor> colours()
{
    // The ranges of the range chart's two slices and of a month of the year's chart.
    const QList<ChartColours::ColourRef> picked = ChartColours::pick(
        { ChartColours::yesRange(0), ChartColours::noRange(0), ChartColours::monthRange(12) }, { 1.0, 1.0, 1.0 });
    QList<QColor> shades;
    for (ChartColours::ColourRef colour : picked)
        shades << ChartColours::toColor(colour);
    return shades;
}

void fill(QChart *chart, const ReportTrend &trend, const QList<QColor> &colours, const QString &title)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(title);
    chart->setTitleFont(Controls::pixelFont(15));
    chart->legend()->setFont(Controls::pixelFont(12));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *records = new QBarSet(QStringLiteral("邀约人数"));
    auto *arrived = new QBarSet(QStringLiteral("到岗人数"));
    auto *rate = new QLineSeries;
    rate->setName(QStringLiteral("到岗率"));
    QStringList labels;
    int highest = 0;
    for (int i = 0; i < trend.buckets().size(); ++i) {
        const ReportTrend::Bucket &bucket = trend.buckets().at(i);
        labels << bucket.label;
        *records << bucket.figures.records;
        *arrived << bucket.figures.arrived;
        // A week without records has no rate: the line passes over it.
        if (bucket.figures.records > 0)
            rate->append(i, bucket.figures.arrivedRate());
        highest = std::max(highest, bucket.figures.records);
    }
    records->setColor(colours.value(0, Qt::darkBlue));
    arrived->setColor(colours.value(1, Qt::darkGreen));
    for (QBarSet *set : { records, arrived }) {
        set->setBorderColor(set->color().darker(130));
        set->setLabelColor(Qt::black);
        set->setLabelFont(Controls::pixelFont(11));
    }
    auto *bars = new QBarSeries;
    bars->append(records);
    bars->append(arrived);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    QPen line(colours.value(2, Qt::red));
    line.setWidth(3);
    rate->setPen(line);
    rate->setPointsVisible(true);
    rate->setPointLabelsVisible(true);
    rate->setPointLabelsFormat(QStringLiteral("@yPoint%"));
    rate->setPointLabelsFont(Controls::pixelFont(11));
    rate->setPointLabelsColor(colours.value(2, Qt::red).darker(140));
    rate->setPointLabelsClipping(false);
    chart->addSeries(bars);
    chart->addSeries(rate);

    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    categories->setLabelsFont(Controls::pixelFont(11));
    auto *people = new QValueAxis;
    // Room above the highest bar for its value; whole people on the scale.
    people->setRange(0, std::max(4, highest + highest / 8 + 1));
    people->setLabelFormat(QStringLiteral("%d"));
    people->setTitleText(QStringLiteral("人数"));
    people->setLabelsFont(Controls::pixelFont(11));
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setTickCount(6);
    percent->setLabelFormat(QStringLiteral("%d"));
    percent->setTitleText(QStringLiteral("到岗率（%）"));
    percent->setLabelsFont(Controls::pixelFont(11));
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(people, Qt::AlignLeft);
    chart->addAxis(percent, Qt::AlignRight);
    bars->attachAxis(categories);
    bars->attachAxis(people);
    rate->attachAxis(categories);
    rate->attachAxis(percent);
}

} // namespace TrendChart
