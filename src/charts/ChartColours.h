#pragma once

#include <QColor>
#include <QList>

// Slice colours drawn at random, each within its item's range, so that no two neighbouring slices look alike.
class ChartColours {
public:
    // A colour as Windows stores one: red in the lowest byte, then green, then blue.
    using ColourRef = quint32;
    struct Range {
        qint64 low;
        qint64 high;
    };

    // The range of month m (1 … 12) of the monthly chart.
    static Range monthRange(int month);
    // The ranges of the range chart's two items, from their counts.
    static Range yesRange(int yes);
    static Range noRange(int no);

    // One colour per range, in order. A colour is drawn again, within its range, until it suits a
    // slice and is distinct from every slice it touches: the one before it, the one before it that
    // is drawn at all, and for the last drawn slice the first one. values: the slices' sizes; a slice
    // of size 0 is not drawn and touches nothing on the pie. Among such draws the one farthest from
    // all the other colours is kept, so that the legend reads without doubt.
    static QList<ColourRef> pick(const QList<Range> &ranges, const QList<double> &values);

    static QColor toColor(ColourRef ref);

    // CIELAB lightness (0 black … 100 white), chroma and hue angle (degrees, 0 … 360) of a colour.
    static double lightness(const QColor &colour);
    static double chroma(const QColor &colour);
    static double hue(const QColor &colour);
    // Whether two neighbouring slices tell apart at a glance: they differ clearly in lightness and
    // in hue.
    static bool distinct(const QColor &a, const QColor &b);
    // A clear colour: not a grey, not nearly black, not nearly white.
    static bool suitsASlice(const QColor &colour);
};
