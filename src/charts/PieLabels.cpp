/*
 * Draws slice texts and leader lines from a layout that relayout computes and stores together with
 * the texts; paint only replays it. Relayout also sets the pie's size, so pie and labels always
 * come from the same calculation.
 */
#include "PieLabels.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>

PieLabels::PieLabels(QChart *chart, QPieSeries *series)
    : QGraphicsObject(chart)
    , m_chart(chart)
    , m_series(series)
{
    m_font.setPixelSize(12);
    setZValue(10); // over the pie
    // This follows the plot area alone; whoever changes slices or their texts calls relayout
    // afterwards.
    connect(chart, &QChart::plotAreaChanged, this, &PieLabels::relayout);
}

PieLabels *PieLabels::of(const QChart *chart)
{
    for (QGraphicsItem *item : chart->childItems()) {
        if (auto *labels = dynamic_cast<PieLabels *>(item))
            return labels;
    }
    return nullptr;
}

void PieLabels::relayout()
{
    prepareGeometryChange();
    // Emptied before the early return, so a deleted series or an empty area leaves no old labels
    // behind.
    m_layout = {};
    m_texts.clear();
    const QRectF area = m_chart->plotArea();
    if (!m_series || area.isEmpty())
        return;
    const QFontMetricsF metrics(m_font);
    QList<PieLabelLayout::Slice> slices;
    for (QPieSlice *slice : m_series->slices()) {
        // Slices of 0 are added too, because a label finds its text by slice index.
        m_texts << slice->label();
        // The chart counts every slice of 0 as a span of 0: it takes no room and gets no label.
        slices.append({ slice->startAngle(), slice->value() > 0 ? slice->angleSpan() : 0.0,
            metrics.size(Qt::TextSingleLine, slice->label()) + QSizeF(2, 0) });
    }
    m_layout = PieLabelLayout::layout(area, slices);
    const double side = std::min(area.width(), area.height());
    // The size is a fraction of the shorter side: radius 100 in a 400 by 300 area gives 200 / 300,
    // about 0.67.
    m_series->setPieSize(std::clamp(2 * m_layout.radius / side, 0.0, 1.0));
    // Centred like the layout's circle, or the leader lines would miss the rim.
    m_series->setHorizontalPosition(0.5);
    m_series->setVerticalPosition(0.5);
    update();
}

QRectF PieLabels::boundingRect() const
{
    return m_chart->rect();
}

void PieLabels::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(m_font);
    for (const PieLabelLayout::Label &label : std::as_const(m_layout.labels)) {
        painter->setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
        painter->drawLine(label.edge, label.end);
        painter->setPen(QColor(0x33, 0x33, 0x33));
        painter->drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, m_texts.value(label.slice));
    }
}
