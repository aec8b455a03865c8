#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the pie and the labels of its slices go, so that no label touches another label or the pie.
// A label sits just outside its slice, with a short leader line from the slice's edge. Labels are
// placed from the largest slice down; a slice whose label finds no free place beside it keeps its
// name and count in the legend alone (small neighbouring slices would otherwise pile up into an
// unreadable heap, with leader lines through their texts).
class PieLabelLayout {
public:
    // Angles in degrees, clockwise from twelve o'clock, as the chart draws its slices.
    struct Slice {
        double startAngle = 0;
        double angleSpan = 0;
        QSizeF textSize;
    };
    struct Label {
        int slice = 0;
        QRectF rect; // where the text goes
        QPointF edge; // where the leader line leaves the slice, on the pie's rim
        QPointF end; // where the leader line meets the text
    };
    struct Result {
        QPointF centre;
        double radius = 0;
        QList<Label> labels;
    };

    // The pie as large as the area allows with room for its labels beside it. The slices' order of
    // importance (largest first) is their span.
    static Result layout(const QRectF &area, const QList<Slice> &slices);

    // Whether the rectangle reaches into the circle.
    static bool touchesCircle(const QRectF &rect, const QPointF &centre, double radius);
};
