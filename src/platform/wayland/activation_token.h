#pragma once
// A launch that passes the user's action on to the program it starts: an
// xdg-activation token, asked for with the serial of the user's latest
// input and the surface that received it, handed to the program as
// XDG_ACTIVATION_TOKEN (and as DESKTOP_STARTUP_ID, which GTK programs read).
// A compositor lets a new window take the focus with it. The token comes in
// a later event; a compositor that offers no xdg_activation_v1, refuses
// the request or keeps its answer longer than kActivationBoundMs gives no
// token, and the launch goes on without.

#include <functional>

#include "platform/platform.h"

class QWidget;

namespace quorel::wayland {

struct Globals;

// `ready` runs once, from the event loop; nothing is waited for in the call.
void askActivationToken(const Globals& bound, QWidget& window,
                        std::function<void(LaunchActivation)> ready);

}  // namespace quorel::wayland
