#include "ChartColours.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// Neighbouring slices must differ at a glance in lightness as well as in hue: two colours of one
// lightness blur together on a grey printout, and two of one hue read as one slice in a darker
// and a lighter shade. The steps are in CIELAB, where equal steps look alike to the eye.
constexpr double minimumLightnessStep = 15.0;
constexpr double minimumHueStep = 30.0;
// Every slice is a colour, not a grey, neither nearly black (dark slices all look alike and swallow
// the white lines between them) nor nearly white (it would vanish on the page).
constexpr double minimumChroma = 20.0;
constexpr double darkest = 25.0;
// Beyond the neighbours: a colour this far (CIELAB difference) from every other one is not mistaken
// for another in the legend, and drawing stops there.
constexpr double legendDifference = 20.0;
constexpr double lightest = 85.0;
// Draws of one colour in one pass, and passes over the whole chart. A colour whose range is too narrow
// to hold one far enough from its neighbours keeps its best draw.
constexpr int attempts = 150;
constexpr int passes = 40;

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

double hueStep(const QColor &first, const QColor &second)
{
    const double step = std::abs(ChartColours::hue(first) - ChartColours::hue(second));
    return std::min(step, 360.0 - step);
}

bool vivid(const QColor &colour)
{
    const Lab lab = toLab(colour);
    return lab.l >= darkest && lab.l <= lightest && std::hypot(lab.a, lab.b) >= minimumChroma;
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

double ChartColours::lightness(const QColor &colour)
{
    return toLab(colour).l;
}

double ChartColours::chroma(const QColor &colour)
{
    const Lab lab = toLab(colour);
    return std::hypot(lab.a, lab.b);
}

double ChartColours::hue(const QColor &colour)
{
    const Lab lab = toLab(colour);
    const double degrees = std::atan2(lab.b, lab.a) * 180.0 / M_PI;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

bool ChartColours::distinct(const QColor &a, const QColor &b)
{
    return std::abs(lightness(a) - lightness(b)) >= minimumLightnessStep && hueStep(a, b) >= minimumHueStep;
}

bool ChartColours::suitsASlice(const QColor &colour)
{
    return vivid(colour);
}

namespace {

QList<ChartColours::ColourRef> drawPass(
    const QList<ChartColours::Range> &ranges, const QList<double> &values, int &misfits)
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

    QList<ChartColours::ColourRef> colours;
    QList<QColor> shades;
    qsizetype previousShown = -1;
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        QList<QColor> touching;
        if (i > 0)
            touching << shades.at(i - 1);
        if (shown(i) && previousShown >= 0 && previousShown != i - 1)
            touching << shades.at(previousShown);
        if (i == lastShown && firstShown >= 0 && firstShown != i)
            touching << shades.at(firstShown);

        // A draw is taken when it is a clear colour and differs from the colours it touches; among
        // those, the legend reads best with the one farthest from all the other colours. Where the
        // range holds no such colour, the draw that comes nearest is kept.
        ChartColours::ColourRef best = 0;
        std::tuple<bool, int, double, double> bestScore { false, -1, -1.0, -1.0 };
        bool bestFits = false;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const ChartColours::ColourRef colour = draw(ranges.at(i));
            const QColor shade = ChartColours::toColor(colour);
            int passed = 0;
            double closest = std::numeric_limits<double>::max();
            for (const QColor &c : touching) {
                if (ChartColours::distinct(shade, c))
                    ++passed;
                closest = std::min(closest,
                    std::min(
                        std::abs(ChartColours::lightness(shade) - ChartColours::lightness(c)) / minimumLightnessStep,
                        hueStep(shade, c) / minimumHueStep));
            }
            double nearest = std::numeric_limits<double>::max();
            for (const QColor &other : shades)
                nearest = std::min(nearest, difference(shade, other));
            const bool clear = vivid(shade);
            const bool fits = clear && passed == touching.size();
            const std::tuple<bool, int, double, double> score { clear, passed, fits ? nearest : closest, nearest };
            if (score > bestScore) {
                best = colour;
                bestScore = score;
                bestFits = fits;
            }
            if (fits && nearest >= legendDifference)
                break;
        }
        if (!bestFits)
            ++misfits;
        colours << best;
        shades << ChartColours::toColor(best);
        if (shown(i))
            previousShown = i;
    }
    return colours;
}

}

QList<ChartColours::ColourRef> ChartColours::pick(const QList<Range> &ranges, const QList<double> &values)
{
    // Each colour is drawn in turn, apart from those before it; a pass can paint itself into a corner
    // (a last slice that touches three colours and whose range holds none that differs from all of
    // them), so the whole chart is drawn again until every slice fits, keeping the best pass.
    QList<ColourRef> best;
    int fewestMisfits = std::numeric_limits<int>::max();
    for (int pass = 0; pass < passes && fewestMisfits > 0; ++pass) {
        int misfits = 0;
        QList<ColourRef> colours = drawPass(ranges, values, misfits);
        if (misfits < fewestMisfits) {
            best = std::move(colours);
            fewestMisfits = misfits;
        }
    }
    return best;
}
