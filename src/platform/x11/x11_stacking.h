#pragma once
// The stacking of a window no window manager stacks (an override-redirect
// window, such as the menu panel) against one that a window manager frames.
// Does nothing off the xcb platform.

class QWidget;

namespace quorel::x11 {

// When `lower` lies above `upper` (the frame a window manager put around it,
// if any), `lower` steps down to just below it: over every window it was
// over before but `upper`.
void stackUnder(QWidget& lower, QWidget& upper);

}  // namespace quorel::x11
