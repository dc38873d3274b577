#pragma once
// Launches that pass the user's action on, by the startup-notification rule:
// each launch is a startup sequence, announced on the root window ("new:")
// with the X server time of the user's click or key, whose id the program
// gets as DESKTOP_STARTUP_ID ("..._TIME<time>"). A window manager that keeps
// new windows from stealing the focus (mutter, KWin) gives the focus to a
// window that names the sequence, or whose program was started by it. The
// sequence ends ("remove:") at once when the program did not start, and
// kStartupTimeoutMs after the choice whatever it did: a program that maps
// its window ends it itself, and a second end of a sequence is nothing to
// the desktop, while one that never ends would keep the desktop's busy
// cursor.
//
// Kept apart from the rest of the backend: it alone links
// libstartup-notification.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace quorel::x11 {

inline constexpr int kStartupTimeoutMs = 15000;

// A sequence begun on Qt's X connection: its variables, and `launched`,
// which ends it when the program did not start. Nothing off X11.
LaunchActivation beginStartupSequence(const std::string& name, std::uint32_t time);

}  // namespace quorel::x11
