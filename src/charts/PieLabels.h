#pragma once

#include "PieLabelLayout.h"

#include <QFont>
#include <QGraphicsObject>
#include <QPointer>

class QChart;
class QPieSeries;

// The labels of a chart's pie slices, drawn over the chart where PieLabelLayout puts them, and the
// pie sized to leave them room. The chart's own slice labels stay hidden: it places them without
// regard to each other.
class PieLabels : public QGraphicsObject {
    Q_OBJECT
public:
    PieLabels(QChart *chart, QPieSeries *series);
    // The labels drawn over the chart, if any.
    static PieLabels *of(const QChart *chart);

    // Lays the labels out again: after the slices or their texts changed, or the chart's size.
    void relayout();
    // The labels as laid out, in the chart's coordinates.
    const PieLabelLayout::Result &current() const { return m_layout; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QChart *m_chart;
    QPointer<QPieSeries> m_series;
    QFont m_font;
    QStringList m_texts;
    PieLabelLayout::Result m_layout;
};
