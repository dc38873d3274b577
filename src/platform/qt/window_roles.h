#pragma once
// How the strip's and the panel's windows place themselves on the window
// system the program runs on: an EWMH dock and an unmanaged window on X11,
// layer surfaces on a Wayland compositor (platform/wayland/layer_shell.h).

#include <functional>

class QWidget;

namespace quorel::window_roles {

// The strip, or its part on another monitor's top edge. Creates the native
// window; call before the window is first shown.
void makeStripEdge(QWidget& window);

// The strip takes the keyboard, where asking for the window's activation
// is not enough for that (a Wayland layer surface: the strip then keeps it
// while the user leaves it there).
void takeKeyboard(QWidget& strip);

// The menu panel, with its popups. Call once its popup menu exists and
// before it is first shown.
void makeMenuPanel(QWidget& window);

// Whether the window system keeps the keyboard with the showing panel
// whatever the toolkit reports (Wayland): a loss of activation reported then
// is not the user's doing.
bool holdsKeyboard(const QWidget& panel);

// `clicked` runs when the user clicks outside the showing panel, where the
// window system does not report that as the program's loss of activation
// (a Wayland compositor leaves the keyboard with the panel). A later call
// replaces the earlier one.
void watchClicksElsewhere(std::function<void()> clicked);

}  // namespace quorel::window_roles
