#pragma once
// GNOME's compositor for the tests: mutter --headless --wayland with one
// virtual monitor of 1024 x 768 in a session bus of its own
// (dbus-run-session), and its XWayland. mutter offers no layer shell, so
// Quorel runs there as an X11 program, given DISPLAY and WAYLAND_DISPLAY
// both as GNOME gives them; X clients need mutter's XAUTHORITY file. Input
// and reading back go through the X tools (xdotool, xwininfo) on that
// display.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"

namespace quorel::wayland_test {

inline constexpr int kMutterWidth = 1024;
inline constexpr int kMutterHeight = 768;

struct XWindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const XWindowPlace&) const = default;
};
std::string describe(const XWindowPlace& place);

class MutterSession {
public:
    MutterSession();
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    // What a program of the user's GNOME session has: DISPLAY (XWayland),
    // XAUTHORITY and WAYLAND_DISPLAY; `home` as HOME.
    e2e::Environment clientEnvironment(const std::string& home) const;
    e2e::Child startClient(const std::vector<std::string>& argv, const std::string& home,
                           const std::string& log);
    e2e::CommandResult runClient(const std::vector<std::string>& argv, const std::string& home);
    std::string makeFolder(const std::string& name);
    static std::string quorelBinary();
    static std::string otherWindowBinary();

    // XTEST input through XWayland: it reaches X clients, never mutter
    // itself, so a click does not change mutter's focus.
    void click(int x, int y);
    void movePointer(int x, int y);
    void key(const std::string& keysym);
    void type(const std::string& text);
    // Asks mutter to make the window titled `title` active, as a taskbar or
    // Alt+Tab does (_NET_ACTIVE_WINDOW); false when none shows or it failed.
    bool activate(const std::string& title);

    // The viewable windows titled exactly `title`, where they lie on the screen.
    std::vector<XWindowPlace> windowsTitled(const std::string& title);
    std::vector<std::string> windowIdsTitled(const std::string& title);
    // The window that has the X input focus (empty when none has), and a window's place.
    std::string focusedWindowId();
    std::optional<XWindowPlace> placeOf(const std::string& id);
    const std::string& mutterVersion() const { return version_; }
    void keepLog(const std::string& name) const;

private:
    std::string tool(const std::vector<std::string>& argv);
    std::string root_;
    std::string runtime_;
    std::string log_;
    std::string display_;
    std::string authority_;
    std::string socket_ = "quorel-mutter";
    std::string version_;
    std::unique_ptr<e2e::Child> mutter_;
};

}  // namespace quorel::wayland_test
