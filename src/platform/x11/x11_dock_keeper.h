#pragma once
// Keeps a dock window shown and in its place while window managers come and
// go: one that was still starting up when the window was mapped can drop the
// map request (the window then stays unmapped for good), and one that
// replaces another, or restarts, adopts the window anew.
//
// Its place is checked in device pixels, the X server's: a scaled program's
// logical pixels are compared only after they were turned into those.

#include <QRect>

class QWidget;

namespace quorel::x11 {

// From now on, whenever the window has just been shown, a window manager has
// come or the window has been reparented, unmapped or mapped, the window is
// checked once those events are in: unmapped although shown, it is mapped
// again (and again, while it stays unmapped); away from its place, it is
// moved back; without its above-others state, it asks for it (under mutter
// before 47, which keeps docks above ordinary windows itself, it asks to be
// rid of it).
// Does nothing off the xcb platform. The keeper lives as long as the window.
void keepDockInPlace(QWidget& window);

// From now on the kept window's place is `devicePixels` on the X server,
// whatever Qt's logical geometry of it rounds to (a strip one device pixel
// high has no logical size at a factor of 2). It is moved there at once.
// Does nothing for a window that is not kept.
void holdDockAt(QWidget& window, const QRect& devicePixels);

}  // namespace quorel::x11
