#pragma once
// Reading the screen's windows back, as a window manager or a user sees them:
// found by title, their place and size, whether they are shown, their
// properties and their stacking.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/x_session.h"

namespace quorel::e2e {

using WindowId = unsigned long;

// Place and size of a window's own area (without the window manager's
// frame), in screen pixels from the top-left corner of the root window.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WindowGeometry& geometry);

enum class Visibility { Any, Viewable };

// Windows whose title (WM_NAME or _NET_WM_NAME) is exactly `title`.
std::vector<WindowId> findWindows(const XSession& x, const std::string& title,
                                  Visibility visibility = Visibility::Viewable);
// The first of them, or nothing.
std::optional<WindowId> findWindow(const XSession& x, const std::string& title,
                                   Visibility visibility = Visibility::Viewable);

// Nothing when the window no longer exists.
std::optional<WindowGeometry> geometryOf(const XSession& x, WindowId window);
// The map state IsViewable: mapped, and its ancestors too.
bool isViewable(const XSession& x, WindowId window);
// The geometry of the viewable window with this title, or nothing while there is none.
std::optional<WindowGeometry> shownGeometry(const XSession& x, const std::string& title);

// A property as xprop prints its value ("_NET_WM_WINDOW_TYPE_DOCK",
// "\"quorel\", \"Quorel\""), nothing when it is not set.
std::optional<std::string> property(const XSession& x, WindowId window, const std::string& name);
// A property holding a list (atoms, strings, windows), one element each,
// quotes removed. Empty when not set.
std::vector<std::string> propertyList(const XSession& x, WindowId window, const std::string& name);
// The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
std::vector<WindowId> stackingOrder(const XSession& x);
// The window's ancestor among the root window's children: the window
// manager's frame of it, or itself when it has none.
std::optional<WindowId> topLevelOf(const XSession& x, WindowId window);
// What a user sees of two windows' stacking, managed or not: `upper` (its
// frame) lies above `lower`.
bool liesAbove(const XSession& x, WindowId upper, WindowId lower);
// The window the window manager holds active, if any.
std::optional<WindowId> activeWindow(const XSession& x);
// The top-level window that has the keyboard focus, if any. It follows
// activeWindow() a moment later: the window manager announces the activation
// first, the client takes the focus after.
std::optional<WindowId> focusedWindow(const XSession& x);
// Both of the above are this window.
bool isActiveAndFocused(const XSession& x, WindowId window);

std::string hex(WindowId window);  // "0x400007", as the X tools print ids

// A window of that title at exactly that place: the strip, say, before
// anything else of the program's start has come.
std::optional<WindowId> windowAt(const XSession& x, const std::string& title,
                                 const WindowGeometry& place);

// The program's shown windows (WM_CLASS quorel), whatever their titles.
std::vector<WindowId> programWindows(const XSession& x);

// The places of the program's strips, left to right (the strip and its
// parts on other monitors), and the same as a failure message reads them.
std::vector<WindowGeometry> stripPlaces(const XSession& x);
std::string describedStrips(const std::vector<WindowGeometry>& places);

}  // namespace quorel::e2e
