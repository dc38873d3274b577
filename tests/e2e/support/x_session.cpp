/*
 * Runs a private X display for a test: the constructor starts Xvfb, learns the display number
 * through a pipe, then starts a window manager and waits until it shows a window. Starting,
 * replacing and restarting share one pattern: note the supporting window, act, wait for the
 * announcement and finally probe with a real window. A window manager process that is succeeded or
 * stopped moves to formerWindowManagers_, so windowManagerProcess_ holds the current one or none.
 * Tools and clients take their display from environment(), which is of use only once display_ is
 * set.
 */
#include "e2e/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "e2e/support/artifacts.h"
#include "e2e/support/wait.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

// Xvfb writes the display number it chose to the -displayfd descriptor
// once it accepts connections.
std::string readDisplayNumber(int fd, std::chrono::milliseconds bound) {
    // The deadline is fixed once, so a number that arrives in pieces does not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd pfd{fd, POLLIN, 0};
        // Both a timeout (0) and an interrupted call (-1) go back to the loop head, which works
        // out the time left and ends the wait when none remains.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read of 0 means that the last write end is closed: the server ended without giving a
        // complete line.
        if (n <= 0) return {};
        text.append(buffer, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

// restartWindowManager() also runs these names as commands, so they must stay the names of the
// executables.
std::string nameOf(WindowManager windowManager) {
    switch (windowManager) {
        case WindowManager::Openbox:
            return "openbox";
        case WindowManager::Xfwm4:
            return "xfwm4";
        case WindowManager::Icewm:
            return "icewm";
    }
    // Reached only for a value outside the enum.
    return "?";
}

// GoogleTest looks for a function of this name and signature in the enum's namespace when it
// prints a value.
void PrintTo(WindowManager windowManager, std::ostream* out) { *out << nameOf(windowManager); }

std::vector<WindowManager> testedWindowManagers() {
    return {WindowManager::Openbox, WindowManager::Xfwm4, WindowManager::Icewm};
}

// When this constructor throws, the destructor does not run and keeps no logs, so the messages for
// a failed start carry the log text themselves. Members already built are still destroyed.
XSession::XSession(WindowManager windowManager, int width, int height)
    : windowManager_(windowManager), width_(width), height_(height) {
    if (::mkdir(runtimeDirectory().c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + runtimeDirectory());
    int pipe[2];
    // O_CLOEXEC keeps both ends out of other programs started from here; the write end is passed
    // on to Xvfb alone, through inheritFd.
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    try {
        server_.emplace(
            ChildOptions{.argv = {"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                                  screen, "-nolisten", "tcp", "-noreset"},
                         .environment = Environment(),
                         .logFile = home_.file("xvfb.log"),
                         .workDirectory = home_.path(),
                         .inheritFd = pipe[1]});
    } catch (...) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        // Nothing owns the two descriptors, so they are closed by hand before the error goes on.
        throw;
    }
    ::close(pipe[1]);
    // The write end held here had to be closed first: while it is open, the pipe never reports its
    // end, and a server that dies early would cost the full wait.
    const std::string number = readDisplayNumber(pipe[0], 10s);
    ::close(pipe[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb gave no display within 10 s; see " + home_.file("xvfb.log") +
                                 ": " + test::readFile(home_.file("xvfb.log")));
    // "3" becomes ":3". This must come before startWindowManager(), whose process and tools all
    // get DISPLAY from it.
    display_ = ":" + number;
    startWindowManager(windowManager);
}

// Only starts the process and records it as the current one; the callers wait for it to take over
// the screen. With replace set, the previous window manager is still running at this point.
void XSession::launchWindowManager(WindowManager windowManager, bool replace) {
    Environment wmEnvironment = environment();
    wmEnvironment.set("HOME", home_.path()).set("XDG_CONFIG_HOME", home_.file(".config"));
    std::vector<std::string> argv;
    switch (windowManager) {
        case WindowManager::Openbox:
            argv = {"openbox", "--sm-disable"};
            // QUOREL_E2E_DEBUG_FOCUS=1 has openbox log its every focus
            // decision to its log, which is kept when the test fails.
            if (const char* debug = std::getenv("QUOREL_E2E_DEBUG_FOCUS"); debug && *debug == '1')
                argv.push_back("--debug-focus");
            break;
        case WindowManager::Xfwm4:
            // The child is dbus-run-session, with xfwm4 below it; it ends when xfwm4 does, so
            // running() still tells when xfwm4 has gone.
            argv = {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"};
            break;
        case WindowManager::Icewm:
            argv = {"icewm"};
            break;
    }
    if (replace) argv.push_back("--replace");
    if (windowManagerProcess_) {
        // Moved aside rather than overwritten: destroying the Child would stop the old window
        // manager before --replace could take over from it. replaceWindowManager() then finds it
        // at the back of the list.
        formerWindowManagers_.push_back(std::move(*windowManagerProcess_));
        windowManagerProcess_.reset();
    }
    windowManager_ = windowManager;
    windowManagerProcess_.emplace(ChildOptions{.argv = argv,
                                               .environment = wmEnvironment,
                                               .logFile = home_.file("windowmanager.log"),
                                               .workDirectory = home_.path()});
}

std::optional<std::string> XSession::supportingWindow() const {
    const auto check = tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    const auto at = check.output.find("window id # 0x");
    if (!check.ok() || at == std::string::npos) return std::nullopt;
    // The offset 12 skips "window id # " and lands on "0x". The id ends at a newline, blank or
    // comma, or with the output when none follows.
    const std::string id =
        check.output.substr(at + 12, check.output.find_first_of("\n ,", at + 12) - at - 12);
    // A window manager that ended may leave the property naming a window gone.
    if (!tool({"xwininfo", "-id", id}).ok()) return std::nullopt;
    return id;
}

std::string XSession::windowManagerLog() const {
    return test::readFile(home_.file("windowmanager.log"));
}

void XSession::startWindowManager(WindowManager windowManager) {
    // Taken before the launch, so that a window left by an earlier window manager is not mistaken
    // for the new one's announcement.
    const std::optional<std::string> before = supportingWindow();
    launchWindowManager(windowManager, false);
    // It announces itself on the root window once it manages the screen.
    if (!waitFor(
            [&] {
                const auto now = supportingWindow();
                return now && now != before;
            },
            10s))
        throw std::runtime_error(nameOf(windowManager) + " did not manage " + display_ +
                                 " within 10 s: " + windowManagerLog());
    if (!windowManagerReady())
        throw std::runtime_error(nameOf(windowManager) + " on " + display_ +
                                 " showed no window within 10 s: " + windowManagerLog());
}

void XSession::replaceWindowManager(WindowManager next) {
    // The old window manager is still announced while the new one starts, so only a different id
    // shows that the screen has changed hands.
    const std::optional<std::string> before = supportingWindow();
    launchWindowManager(next, true);
    if (!waitFor(
            [&] {
                const auto now = supportingWindow();
                return now && now != before;
            },
            10s))
        throw std::runtime_error(nameOf(next) + " --replace did not manage " + display_ +
                                 " within 10 s: " + windowManagerLog());
    // The new one can announce itself before the old process has exited, so the end of the old one
    // is awaited separately.
    if (!waitFor([&] { return !formerWindowManagers_.back().running(); }, 10s))
        throw std::runtime_error("the window manager replaced by " + nameOf(next) +
                                 " did not end within 10 s: " + windowManagerLog());
    if (!windowManagerReady())
        throw std::runtime_error(
            nameOf(next) + " showed no window within 10 s after --replace: " + windowManagerLog());
}

void XSession::restartWindowManager() {
    if (windowManager_ == WindowManager::Xfwm4) {
        replaceWindowManager(WindowManager::Xfwm4);
        return;
    }
    const std::optional<std::string> before = supportingWindow();
    Environment wmEnvironment = environment();
    wmEnvironment.set("HOME", home_.path()).set("XDG_CONFIG_HOME", home_.file(".config"));
    // The command only asks the running window manager to restart and then ends itself, so
    // windowManagerProcess_ is left as it is.
    const CommandResult result = run({nameOf(windowManager_), "--restart"}, wmEnvironment, 10s);
    if (!result.ok())
        throw std::runtime_error(nameOf(windowManager_) + " --restart " + result.status.describe() +
                                 ": " + result.errors);
    // A window manager that restarts in place may come back under the same
    // window ids; the moment it is gone shows that the restart happened. A
    // restart too quick to be seen is proven by the probe alone.
    waitFor([&] { return supportingWindow() != before; }, 3s);
    // Any announced window will do here, since the id may be the same as before.
    if (!waitFor([&] { return supportingWindow().has_value(); }, 10s) || !windowManagerReady())
        throw std::runtime_error(nameOf(windowManager_) +
                                 " did not come back within 10 s: " + windowManagerLog());
}

// Does nothing when none is running. windowManager() goes on naming the stopped one until another
// is launched.
void XSession::stopWindowManager() {
    if (!windowManagerProcess_) return;
    windowManagerProcess_->stop();
    formerWindowManagers_.push_back(std::move(*windowManagerProcess_));
    windowManagerProcess_.reset();
}

void XSession::pauseWindowManager() const {
    // A negative pid addresses the process group, which the child must lead. For xfwm4 this
    // matters: the pid is that of dbus-run-session, and a signal to it alone would leave xfwm4
    // running.
    if (windowManagerProcess_ && ::kill(-windowManagerProcess_->pid(), SIGSTOP) != 0)
        throw std::runtime_error(std::string("the window manager was not paused: ") +
                                 std::strerror(errno));
}

void XSession::resumeWindowManager() const {
    if (windowManagerProcess_ && ::kill(-windowManagerProcess_->pid(), SIGCONT) != 0)
        throw std::runtime_error(std::string("the window manager did not resume: ") +
                                 std::strerror(errno));
}

// A window manager announces itself before its event loop runs, and a window
// mapped in between can stay unmanaged and unmapped for good. A window it does
// show proves it ready.
bool XSession::windowManagerReady(std::chrono::milliseconds bound) const {
    // Without an announced window manager the answer is no at once, and no probe window is
    // started.
    return supportingWindow().has_value() && probeWindowManager(bound);
}

// Each attempt maps a new window, because one mapped too early may never be shown however long the
// wait. With a bound of 10 s and 2 s per attempt that makes about five tries. The bound is checked
// between attempts, so the last one can run past it.
bool XSession::probeWindowManager(std::chrono::milliseconds bound) const {
    const std::string title = "quorel-e2e-probe";
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        Child probe = startClient({"xmessage", "-title", title, "probe"});
        const bool shown = waitFor(
            [&] {
                const auto found =
                    tool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
                return found.ok() && !found.output.empty();
            },
            2s);
        // Ended after a failed attempt too, so that its window cannot pass for the next probe,
        // which has the same title.
        probe.stop();
        if (shown) {
            // Gone again before the test begins, so that it takes no focus from it.
            const std::vector<std::string> search = {"xdotool", "search", "--name",
                                                     "^" + title + "$"};
            // This search omits --onlyvisible, so it also finds an unmapped window; it fails only
            // when no window of that title is left.
            return waitFor([&] { return !tool(search).ok(); });
        }
    }
    return false;
}

// Window managers go before the server, so they are not cut off from their display. The logs are
// kept after the processes have been stopped, while home_ still exists, as members are destroyed
// after this body.
XSession::~XSession() {
    if (windowManagerProcess_) windowManagerProcess_->stop();
    formerWindowManagers_.clear();
    if (server_) server_->stop();
    if (currentTestFailed()) {
        keepArtifact(home_.file("xvfb.log"), currentTestName() + "-xvfb.log");
        keepArtifact(home_.file("windowmanager.log"), currentTestName() + "-windowmanager.log");
    }
}

// XAUTHORITY is dropped because it belongs to the user's own display, and this server is started
// without an authority file. HOME is left alone here; only the window manager's environment gets
// the temporary one.
Environment XSession::environment() const {
    Environment result;
    result.set("DISPLAY", display_)
        .unset("WAYLAND_DISPLAY")
        .unset("QT_QPA_PLATFORM")
        .unset("XAUTHORITY")
        .set("XDG_RUNTIME_DIR", runtimeDirectory());
    return result;
}

CommandResult XSession::tool(const std::vector<std::string>& argv,
                             std::chrono::milliseconds bound) const {
    return run(argv, environment(), bound);
}

std::string XSession::toolOutput(const std::vector<std::string>& argv,
                                 std::chrono::milliseconds bound) const {
    const CommandResult result = tool(argv, bound);
    // The exception names the command and its status and quotes the tool's error output, as the
    // caller gets no result to look into.
    if (!result.ok())
        throw std::runtime_error(joined(argv) + " " + result.status.describe() + ": " +
                                 result.errors);
    return result.output;
}

Child XSession::startClient(std::vector<std::string> argv, const std::string& logFile) const {
    return Child(ChildOptions{.argv = std::move(argv),
                              .environment = environment(),
                              .logFile = logFile,
                              .workDirectory = {},
                              .inheritFd = -1});
}

}  // namespace quorel::e2e
