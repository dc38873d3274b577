#include "e2e/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "e2e/support/artifacts.h"
#include "e2e/support/wait.h"

namespace quorel::e2e {
namespace {

// Xvfb writes the display number it chose to the -displayfd descriptor
// once it accepts connections.
std::string readDisplayNumber(int fd, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        text.append(buffer, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

XSession::XSession(int width, int height) : width_(width), height_(height) {
    if (::mkdir(runtimeDirectory().c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + runtimeDirectory());
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x24";
    try {
        server_.emplace(ChildOptions{
            .argv = {"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", screen,
                     "-nolisten", "tcp", "-noreset"},
            .environment = Environment(),
            .logFile = home_.file("xvfb.log"),
            .workDirectory = home_.path(),
            .inheritFd = pipe[1]});
    } catch (...) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        throw;
    }
    ::close(pipe[1]);
    const std::string number = readDisplayNumber(pipe[0], 10s);
    ::close(pipe[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb gave no display within 10 s; see " + home_.file("xvfb.log") +
                                 ": " + test::readFile(home_.file("xvfb.log")));
    display_ = ":" + number;

    Environment wmEnvironment = environment();
    wmEnvironment.set("HOME", home_.path()).set("XDG_CONFIG_HOME", home_.file(".config"));
    // QUOREL_E2E_DEBUG_FOCUS=1 has openbox log its every focus decision to
    // its log, which is kept when the test fails.
    std::vector<std::string> wmArgv = {"openbox", "--sm-disable"};
    if (const char* debug = std::getenv("QUOREL_E2E_DEBUG_FOCUS"); debug && *debug == '1')
        wmArgv.push_back("--debug-focus");
    windowManager_.emplace(ChildOptions{.argv = wmArgv,
                                        .environment = wmEnvironment,
                                        .logFile = home_.file("openbox.log"),
                                        .workDirectory = home_.path()});
    // openbox announces itself on the root window once it manages the screen.
    const bool managed = waitFor(
        [&] {
            const auto check = tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return check.ok() && check.output.find("window id # 0x") != std::string::npos;
        },
        10s);
    if (!managed)
        throw std::runtime_error("openbox did not manage " + display_ + " within 10 s: " +
                                 test::readFile(home_.file("openbox.log")));
    // It announces itself before its event loop runs, and a window mapped in
    // between can stay unmanaged and unmapped for good. A window it does
    // show proves it ready.
    if (!probeWindowManager())
        throw std::runtime_error("openbox on " + display_ + " showed no window within 10 s: " +
                                 test::readFile(home_.file("openbox.log")));
}

bool XSession::probeWindowManager() const {
    const std::string title = "quorel-e2e-probe";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        Child probe = startClient({"xmessage", "-title", title, "probe"});
        const bool shown = waitFor(
            [&] {
                const auto found = tool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
                return found.ok() && !found.output.empty();
            },
            2s);
        probe.stop();
        if (shown) {
            // Gone again before the test begins, so that it takes no focus from it.
            return waitFor([&] { return !tool({"xdotool", "search", "--name", "^" + title + "$"}).ok(); });
        }
    }
    return false;
}

XSession::~XSession() {
    if (windowManager_) windowManager_->stop();
    if (server_) server_->stop();
    if (currentTestFailed()) {
        keepArtifact(home_.file("xvfb.log"), currentTestName() + "-xvfb.log");
        keepArtifact(home_.file("openbox.log"), currentTestName() + "-openbox.log");
    }
}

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
