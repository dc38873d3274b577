#pragma once
// An X session of its own for a test: Xvfb on a free display, 1024 x 768 x 24,
// managed by openbox, with a fresh HOME so that no user setting leaks in.
// Construction returns once the window manager manages the screen; the
// destructor ends both, also when the test failed (then their logs are kept).

#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"
#include "support/fake_platform.h"

namespace quorel::e2e {

class XSession {
public:
    // Throws std::runtime_error when the server or the window manager does
    // not come up within its bound.
    explicit XSession(int width = 1024, int height = 768);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }  // ":3"
    int width() const { return width_; }
    int height() const { return height_; }
    // The session's XDG_RUNTIME_DIR (mode 0700), where the program keeps
    // its socket: one per session, as a user's login has one.
    std::string runtimeDirectory() const { return home_.file("runtime"); }

    // This process's environment with DISPLAY set to the session and no
    // Wayland or platform choice that would take a Qt client elsewhere;
    // XDG_RUNTIME_DIR is the session's.
    Environment environment() const;
    // Runs an X command-line tool (xdotool, xwininfo, xprop ...) on the display.
    CommandResult tool(const std::vector<std::string>& argv,
                       std::chrono::milliseconds bound = 10s) const;
    // As tool(), but a failure of the tool throws std::runtime_error.
    std::string toolOutput(const std::vector<std::string>& argv,
                           std::chrono::milliseconds bound = 10s) const;
    // Starts an X client on the display; it is stopped when the Child goes.
    Child startClient(std::vector<std::string> argv, const std::string& logFile = {}) const;

private:
    bool probeWindowManager() const;
    int width_;
    int height_;
    test::TempDir home_;
    std::string display_;
    std::optional<Child> server_;
    std::optional<Child> windowManager_;
};

}  // namespace quorel::e2e
