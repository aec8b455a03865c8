#include "TrendChart.h"

#include "ChartColours.h"
#include "Controls.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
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

QFont font(int pixels, bool bold)
{
    QFont chosen = Controls::pixelFont(pixels,
        { QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("Droid Sans Fallback"),
            QStringLiteral("Noto Sans CJK SC"), QApplication::font().family() });
    chosen.setBold(bold);
    return chosen;
}

void fill(QChart *chart, const ReportTrend &trend, const QList<QColor> &colours, const QString &title)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    chart->setTitle(title);
    chart->setTitleFont(font(15));
    chart->legend()->setFont(font(12));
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
        set->setLabelFont(font(11));
    }
    auto *bars = new QBarSeries;
    bars->append(records);
    bars->append(arrived);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    QPen line(colours.value(2, Qt::red));
    line.setWidth(3);
    rate->setPen(line);
    rate->setPointsVisible(true);
    rate->setPointLabelsVisible(true);
    rate->setPointLabelsFormat(QStringLiteral("@yPoint%"));
    rate->setPointLabelsFont(font(11, true));
    rate->setPointLabelsColor(colours.value(2, Qt::red).darker(250));
    rate->setPointLabelsClipping(false);
    chart->addSeries(bars);
    chart->addSeries(rate);

    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    categories->setLabelsFont(font(11));
    // The bars keep to the lower half of the plot and the rate's line to the upper, so that the
    // values written at the bars and at the line's points never meet: the people's scale reaches to
    // twice the highest bar, the rate's from 0% at the middle to 100% at the top.
    auto *people = new QValueAxis;
    people->setRange(0, std::max(4, 2 * highest + 2));
    people->applyNiceNumbers();
    people->setLabelFormat(QStringLiteral("%d"));
    people->setTitleText(QStringLiteral("人数"));
    people->setLabelsFont(font(11));
    people->setTitleFont(font(11));
    auto *percent = new QCategoryAxis;
    percent->setRange(-110, 110);
    percent->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Few marks, so that each has room for its text on a printed page's low chart too.
    for (int p = 0; p <= 100; p += 50)
        percent->append(QStringLiteral("%1%").arg(p), p);
    percent->setGridLineVisible(false);
    percent->setTitleText(QStringLiteral("到岗率"));
    percent->setLabelsFont(font(11));
    percent->setTitleFont(font(11));
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(people, Qt::AlignLeft);
    chart->addAxis(percent, Qt::AlignRight);
    bars->attachAxis(categories);
    bars->attachAxis(people);
    rate->attachAxis(categories);
    rate->attachAxis(percent);
}

} // namespace TrendChart
