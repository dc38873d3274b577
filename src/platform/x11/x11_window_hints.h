#pragma once
// The X11 window-manager hints Qt has no words for. Each call does nothing
// when the program does not run on the xcb platform.

class QWidget;

namespace quorel::x11 {

// Makes a top-level window an EWMH dock: above other windows, on every
// desktop, out of taskbars and pagers, and keeps it shown and in its place
// while window managers come and go (x11_dock_keeper.h). Creates the native
// window; call it before the window is first shown.
void makeDock(QWidget& window);

// Lays a dock made by makeDock over the top row of device pixels of the
// monitor whose top left corner is the window's, the whole width of that
// monitor, one device pixel high, and keeps it there: at a scale factor
// above 1 no logical height is that thin.
void lieAlongTopEdge(QWidget& window);

// Gives the X input focus to a shown window that places itself without the
// window manager. Qt stamps its own request with the time of the last event,
// which the server ignores when the window manager has moved the focus since;
// this request counts from now.
void takeFocus(QWidget& window);

// Gives the X input focus to a shown window of the program now, whoever
// had it (see takeFocus on the time).
void focusNow(QWidget& window);

// Whether the program runs on X11, where Qt reports the application's loss of
// the focus only after a pause in which the focus may come back, so that the
// report can describe a moment already past.
bool reportsFocusLossLate();

}  // namespace quorel::x11
