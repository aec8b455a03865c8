#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window opens on a screen whose free area (without the taskbar) may be smaller than the
// window's design: a laptop at 125 or 150 % scaling, a 1280 x 720 screen. The design size where it
// fits, otherwise the largest size that fits; placed as wanted where that keeps the frame on the
// screen, otherwise moved just far enough in.
namespace ScreenFit {

// The outer rectangle, frame and caption bar included, for a window of the outer size design that
// would open with its frame's top left corner at wanted, on a screen whose free area is available.
QRect place(const QSize &design, const QPoint &wanted, const QRect &available);

}
