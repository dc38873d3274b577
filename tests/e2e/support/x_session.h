#pragma once
// An X session of its own for a test: Xvfb on a free display, 1024 x 768 x 24,
// managed by one of the window managers the program is tested with (openbox
// unless told otherwise), with a fresh HOME so that no user setting leaks in.
// Construction returns once the window manager manages the screen; the
// destructor ends both, also when the test failed (then their logs are kept).

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/process.h"
#include "support/temp_dir.h"

namespace quorel::e2e {

// xfwm4 runs inside dbus-run-session: it needs a session bus for its settings.
enum class WindowManager { Openbox, Xfwm4, Icewm };
std::string nameOf(WindowManager windowManager);  // "openbox", "xfwm4", "icewm"
void PrintTo(WindowManager windowManager, std::ostream* out);
// Every window manager the end-to-end suite runs its desktop scenarios under.
std::vector<WindowManager> testedWindowManagers();

class XSession {
public:
    // Throws std::runtime_error when the server or the window manager does
    // not come up within its bound.
    explicit XSession(WindowManager windowManager = WindowManager::Openbox, int width = 1024,
                      int height = 768);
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

    WindowManager windowManager() const { return windowManager_; }
    // Starts `next` with --replace, as a user switching window managers does;
    // returns once the new one manages the screen and the old one has ended.
    void replaceWindowManager(WindowManager next);
    // Has the running window manager restart itself in place (openbox and
    // icewm --restart; xfwm4 has no such command and is replaced by itself).
    void restartWindowManager();
    // Ends the window manager; the screen has none until startWindowManager().
    void stopWindowManager();
    void startWindowManager(WindowManager windowManager);
    // Holds the window manager still (SIGSTOP to its process group), as one
    // busy elsewhere is: it answers nothing until resumeWindowManager().
    void pauseWindowManager() const;
    void resumeWindowManager() const;
    // The root window names a window manager, and one shows a new window.
    bool windowManagerReady(std::chrono::milliseconds bound = 10s) const;

private:
    void launchWindowManager(WindowManager windowManager, bool replace);
    bool probeWindowManager(std::chrono::milliseconds bound) const;
    std::optional<std::string> supportingWindow() const;
    std::string windowManagerLog() const;
    WindowManager windowManager_;
    int width_;
    int height_;
    test::TempDir home_;
    std::string display_;
    std::optional<Child> server_;
    std::optional<Child> windowManagerProcess_;
    std::vector<Child> formerWindowManagers_;
};

}  // namespace quorel::e2e
