#pragma once
// Where a window lies on the X server, in device pixels. Qt places windows in
// logical pixels, scaled by the monitor's factor (QT_SCALE_FACTOR, Xft.dpi);
// the X server, and every X tool and window manager, counts device pixels.

#include <QRect>

class QScreen;
class QWidget;

namespace quorel::x11 {

// The monitor's place and size as the X server has it.
QRect deviceGeometryOf(const QScreen& screen);

// The device pixels Qt gives a top-level window at `logical` on `screen`:
// a monitor's top left corner is the same point in both, and from there
// logical pixels count the monitor's factor each.
QRect toDevicePixels(const QRect& logical, const QScreen& screen);

// The monitor whose top left corner is at `logical`, else the one holding
// it, else the window's own.
const QScreen* screenCornered(const QWidget& window, QPoint logical);

}  // namespace quorel::x11
