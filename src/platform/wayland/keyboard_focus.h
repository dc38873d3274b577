#pragma once
// Which of the program's surfaces has the seat's keyboard, as the compositor
// tells the program's own wl_keyboard, kept beside Qt's: the compositor
// sends every keyboard of the client its enter and leave.

#include <functional>

struct wl_seat;
struct wl_surface;

namespace quorel::wayland {

// Gets a keyboard of the seat once the seat has one (globals.cpp).
void followKeyboardFocus(wl_seat* seat);

// `left` runs while the compositor's events are read, when it takes the
// keyboard from one of the program's surfaces. A later call replaces it.
void watchKeyboardLeaving(std::function<void(wl_surface*)> left);

}  // namespace quorel::wayland
