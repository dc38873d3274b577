#pragma once
// The X11 window-manager hints Qt has no words for. Each call does nothing
// when the program does not run on the xcb platform.

class QWidget;

namespace quorel::x11 {

// Makes a top-level window an EWMH dock: above other windows, on every
// desktop, out of taskbars and pagers. Creates the native window; call it
// before the window is first shown.
void makeDock(QWidget& window);

}  // namespace quorel::x11
