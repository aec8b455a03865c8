#include "ChartColours.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far apart two colours must be, as a difference in CIELAB (CIE76). About 2 is the smallest
// difference a trained eye sees side by side; slices of a chart must differ at a glance.
constexpr double minimumDifference = 20.0;
// A colour whose range is too narrow to hold one far enough from its neighbours keeps its last draw.
constexpr int attempts = 200;

struct Lab {
    double l, a, b;
};

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labF(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

Lab toLab(const QColor &colour)
{
    const double r = linear(colour.red()), g = linear(colour.green()), b = linear(colour.blue());
    // sRGB to XYZ under D65, relative to the white point.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const double fx = labF(x), fy = labF(y), fz = labF(z);
    return { 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz) };
}

double difference(const QColor &first, const QColor &second)
{
    const Lab p = toLab(first), q = toLab(second);
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

ChartColours::ColourRef draw(const ChartColours::Range &range)
{
    // A range whose low end passed its high end (a count near a million) holds its high end alone.
    const qint64 high = std::max<qint64>(range.high, 0);
    const qint64 low = std::clamp<qint64>(range.low, 0, high);
    return ChartColours::ColourRef(QRandomGenerator::global()->bounded(low, high + 1));
}

}

ChartColours::Range ChartColours::monthRange(int month)
{
    return { month + 100, qint64(month) * 999999 };
}

ChartColours::Range ChartColours::yesRange(int yes)
{
    return { qint64(yes) + 100, 999999 };
}

ChartColours::Range ChartColours::noRange(int no)
{
    return { qint64(no) + 500, 888888 };
}

QColor ChartColours::toColor(ColourRef ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

bool ChartColours::distinct(const QColor &a, const QColor &b)
{
    return difference(a, b) >= minimumDifference;
}

QList<ChartColours::ColourRef> ChartColours::pick(const QList<Range> &ranges, const QList<double> &values)
{
    const auto shown = [&](qsizetype i) { return i < values.size() && values.at(i) > 0; };
    qsizetype firstShown = -1;
    qsizetype lastShown = -1;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        if (shown(i)) {
            if (firstShown < 0)
                firstShown = i;
            lastShown = i;
        }
    }

    QList<ColourRef> colours;
    QList<QColor> shades;
    qsizetype previousShown = -1;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        QList<QColor> touching { Qt::white };
        if (i > 0)
            touching << shades.at(i - 1);
        if (shown(i) && previousShown >= 0)
            touching << shades.at(previousShown);
        if (i == lastShown && firstShown >= 0 && firstShown != i)
            touching << shades.at(firstShown);

        // The colours it touches must differ; the legend reads best when it also differs from every
        // other colour, so among the draws that pass, the one farthest from all the others is kept.
        ColourRef best = 0;
        std::pair<bool, double> bestScore { false, -1.0 };
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const ColourRef colour = draw(ranges.at(i));
            const QColor shade = toColor(colour);
            const bool fits
                = std::all_of(touching.cbegin(), touching.cend(), [&](const QColor &c) { return distinct(shade, c); });
            double nearest = std::numeric_limits<double>::max();
            for (const QColor &other : shades)
                nearest = std::min(nearest, difference(shade, other));
            const std::pair<bool, double> score { fits, nearest };
            if (score > bestScore) {
                best = colour;
                bestScore = score;
            }
            if (fits && nearest >= minimumDifference)
                break;
        }
        colours << best;
        shades << toColor(best);
        if (shown(i))
            previousShown = i;
    }
    return colours;
}
