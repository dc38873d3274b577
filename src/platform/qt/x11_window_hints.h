#pragma once
// The X11 window-manager hints Qt has no words for. Each call does nothing
// when the program does not run on the xcb platform.

class QWidget;

namespace quorel::x11 {

// Makes a top-level window an EWMH dock: above other windows, on every
// desktop, out of taskbars and pagers. Creates the native window; call it
// before the window is first shown.
void makeDock(QWidget& window);

// Whether the program runs on X11, where Qt reports the application's loss of
// the focus only after a pause in which the focus may come back, so that the
// report can describe a moment already past.
bool reportsFocusLossLate();

}  // namespace quorel::x11
