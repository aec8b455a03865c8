#include "PieLabelLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Length of the leader line from the rim, and the room kept free around every label.
constexpr double leader = 14.0;
constexpr double spacing = 3.0;
// A pie smaller than this is no longer worth its labels: they go to the legend instead.
constexpr double smallestRadius = 40.0;

QPointF onCircle(const QPointF &centre, double radius, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    return centre + QPointF(radius * std::sin(radians), -radius * std::cos(radians));
}

// The text beside the end of its leader line: to the right of it on the right half of the pie, to
// the left on the left half, and centred above or below it near twelve and six o'clock.
QRectF besideEnd(const QPointF &end, double degrees, const QSizeF &size)
{
    const double radians = degrees * M_PI / 180.0;
    const double x = std::sin(radians);
    const double y = -std::cos(radians);
    // From -1 (text wholly left of the end) to 1 (wholly right); the same for up and down.
    const double across = std::clamp(x * 2.5, -1.0, 1.0);
    const double upDown = std::abs(x) < 0.4 ? (y < 0 ? -1.0 : 1.0) : 0.0;
    const double left = end.x() - size.width() / 2 + across * (size.width() / 2 + 2);
    const double top = end.y() - size.height() / 2 + upDown * (size.height() / 2 + 2);
    return QRectF(QPointF(left, top), size);
}

bool crosses(const QPointF &from, const QPointF &to, const QRectF &rect)
{
    constexpr int steps = 16;
    for (int i = 0; i <= steps; ++i) {
        if (rect.contains(from + (to - from) * (double(i) / steps)))
            return true;
    }
    return false;
}

}

bool PieLabelLayout::touchesCircle(const QRectF &rect, const QPointF &centre, double radius)
{
    const double nearestX = std::clamp(centre.x(), rect.left(), rect.right());
    const double nearestY = std::clamp(centre.y(), rect.top(), rect.bottom());
    return std::hypot(nearestX - centre.x(), nearestY - centre.y()) < radius;
}

PieLabelLayout::Result PieLabelLayout::layout(const QRectF &area, const QList<Slice> &slices)
{
    Result result;
    double widest = 0;
    double tallest = 0;
    for (const Slice &slice : slices) {
        if (slice.angleSpan > 0) {
            widest = std::max(widest, slice.textSize.width());
            tallest = std::max(tallest, slice.textSize.height());
        }
    }
    // Room for a label on either side and above and below the pie.
    const double besideRoom = widest > 0 ? leader + widest + spacing : 0;
    const double aboveRoom = tallest > 0 ? leader + tallest + spacing : 0;
    double radius = std::min(area.width() / 2 - besideRoom, area.height() / 2 - aboveRoom);
    const bool labelled = radius >= smallestRadius;
    if (!labelled)
        radius = std::min(area.width(), area.height()) / 2;
    result.centre = area.center();
    result.radius = std::max(0.0, radius);
    if (!labelled)
        return result;

    QList<int> order(slices.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(
        order.begin(), order.end(), [&](int a, int b) { return slices.at(a).angleSpan > slices.at(b).angleSpan; });
    for (int index : order) {
        const Slice &slice = slices.at(index);
        if (slice.angleSpan <= 0)
            continue;
        const double middle = slice.startAngle + slice.angleSpan / 2;
        Label label;
        label.slice = index;
        label.edge = onCircle(result.centre, result.radius, middle);
        label.end = onCircle(result.centre, result.radius + leader, middle);
        // Where it reads best first; then wholly to one side of the line's end, or above or below it,
        // which often leaves room beside a neighbour's label.
        const QSizeF size = slice.textSize;
        const QPointF end = label.end;
        const QRectF places[]
            = { besideEnd(end, middle, size), QRectF(QPointF(end.x() + 2, end.y() - size.height() / 2), size),
                  QRectF(QPointF(end.x() - 2 - size.width(), end.y() - size.height() / 2), size),
                  QRectF(QPointF(end.x() - size.width() / 2, end.y() - 2 - size.height()), size),
                  QRectF(QPointF(end.x() - size.width() / 2, end.y() + 2), size) };
        for (const QRectF &place : places) {
            const QRectF room = place.adjusted(-spacing, -spacing, spacing, spacing);
            const bool free = area.contains(place) && !touchesCircle(room, result.centre, result.radius)
                && std::none_of(result.labels.cbegin(), result.labels.cend(), [&](const Label &other) {
                       return other.rect.intersects(room) || crosses(other.edge, other.end, room)
                           || crosses(label.edge, label.end, other.rect.adjusted(-spacing, -spacing, spacing, spacing));
                   });
            if (free) {
                label.rect = place;
                result.labels << label;
                break;
            }
        }
    }
    return result;
}
