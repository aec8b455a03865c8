#include "ScreenFit.h"

#include <algorithm>

namespace ScreenFit {

QRect place(const QSize &design, const QPoint &wanted, const QRect &available)
{
    if (available.isEmpty())
        return QRect(wanted, design);
    const QSize size = design.boundedTo(available.size());
    // Right and bottom first, so that a window as large as the area ends at its top left.
    const int x = std::max(available.left(), std::min(wanted.x(), available.left() + available.width() - size.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.top() + available.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

}
