/*
 * Runs a private virtual KWin for a test, drives it with simulated input and searches client logs
 * for Wayland protocol errors. The constructor builds a directory tree under `root_`, starts the
 * compositor, then an input tool that is its client and is reached through two FIFOs. Clients get
 * an environment pointing at that compositor's socket, and key and pointer methods become text
 * commands for the tool. `quitAndCheck` ends a program, then scans its log. Teardown goes in
 * reverse: pipes, tool, compositor, directory.
 */
#include "wayland/support/kwin_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/wait.h"
#include "wayland/support/session_user.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// A fixed name can't clash between sessions, because Wayland resolves it inside XDG_RUNTIME_DIR
// and each session has its own `runtime_`. The compositor's arguments, the startup wait and the
// clients' WAYLAND_DISPLAY must all agree on it.
constexpr const char* kSocket = "kwin-test-0";
}

// Returns the log with object ids in one spelling, so that `protocolErrorIn` only has to know the
// `@` form: "wl_surface#49" becomes "wl_surface@49". A `#` without a name character before it and
// a digit after it stays, as in "item #4".
std::string readKwinTraffic(const std::string& log) {
    std::string traffic = test::readFile(log);
    for (size_t at = traffic.find('#'); at != std::string::npos; at = traffic.find('#', at + 1)) {
        // The cast matters: `isalnum` is undefined for negative values, which a plain `char` can
        // hold for non-ASCII bytes.
        const auto named = [&](size_t i) {
            const auto c = static_cast<unsigned char>(traffic[i]);
            return std::isalnum(c) != 0 || c == '_';
        };
        // The two bounds tests come first, since they guard the reads at `at - 1` and `at + 1`
        // when `#` is the first or last character.
        if (at > 0 && at + 1 < traffic.size() && named(at - 1) &&
            std::isdigit(static_cast<unsigned char>(traffic[at + 1])) != 0)
            traffic[at] = '@';
    }
    return traffic;
}

// Returns the first line that reports a protocol error, or an empty string if there is none. It
// matches only the `@` spelling of ids, so raw logs go through `readKwinTraffic` first.
std::string protocolErrorIn(const std::string& traffic) {
    std::istringstream lines(traffic);
    for (std::string line; std::getline(lines, line);) {
        // The event, as WAYLAND_DEBUG shows it: wl_display@1.error(object, code, "message").
        const bool event = line.find(" wl_display@") != std::string::npos &&
                           line.find(".error(") != std::string::npos;
        // libwayland's own report of it: "wl_surface@49: error 2: message", or
        // "[destroyed object]: error 2: message".
        const size_t said = line.find(": error ");
        // Finds the last `@` before the error text, and only digits may stand between the two. In
        // "wl_surface@49: error 2: message" the `@` is at 10 and `said` is 13; the first non-digit
        // from 11 on is also at 13, so the line matches. `said > object + 1` demands at least one
        // digit.
        const size_t object = line.rfind('@', said);
        const bool reported = said != std::string::npos &&
                              ((object != std::string::npos && said > object + 1 &&
                                line.find_first_not_of("0123456789", object + 1) == said) ||
                               line.compare(0, said, "[destroyed object]") == 0);
        const bool fatal =
            line.find("The Wayland connection experienced a fatal error") != std::string::npos;
        if (event || reported || fatal) return line;
    }
    return {};
}

// Throws if a FIFO, KWin or the input tool fails to start. The destructor doesn't run then, so
// `root_` stays on disk and the log named in the message can still be read.
KwinSession::KwinSession(int outputs) {
    root_ = makeSessionRoot("quorel-kwin");
    runtime_ = root_ + "/run";
    fs::create_directory(runtime_);
    // The XDG base directory specification requires the runtime directory to be accessible by its
    // owner alone.
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::create_directory(root_ + "/home");
    quorel_ = copyProgram(QUOREL_BINARY, root_);
    otherWindow_ = copyExecutable(QUOREL_OTHER_WINDOW, root_);
    const std::string kwin = copyExecutable("/usr/bin/kwin_wayland", root_);
    const std::string tool = copyExecutable(QUOREL_FAKE_INPUT, root_);
    for (const char* fifo : {"/input.in", "/input.out"}) {
        if (::mkfifo((root_ + fifo).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        giveToSessionUser(root_ + fifo);
    }
    // KWin 6 holds the pointer back at the edge between two outputs until it
    // has pushed on for a while (its edge barrier, also for the fake input's
    // absolute motion in 6.3): the tests' pointer jumps straight to its place.
    fs::create_directory(root_ + "/home/.config");
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // KWin starts.
    std::ofstream(root_ + "/home/.config/kwinrc")
        << "[EdgeBarrier]\nEdgeBarrier=0\nCornerBarrier=false\n";
    giveToSessionUser(runtime_);
    giveToSessionUser(root_ + "/home");
    giveToSessionUser(root_ + "/home/.config");
    giveToSessionUser(root_ + "/home/.config/kwinrc");

    e2e::Environment environment;
    // Keeps the surrounding desktop session out of the nested one. Further down, `KWIN_COMPOSE=Q`
    // selects software compositing, which needs no GPU, and the permission switch opens KWin's
    // restricted interfaces to ordinary clients.
    environment.unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .unset("DBUS_SESSION_BUS_ADDRESS")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("HOME", root_ + "/home")
        .set("XDG_CONFIG_HOME", root_ + "/home/.config")
        .set("KWIN_COMPOSE", "Q")
        .set("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
    kwin_ = std::make_unique<e2e::Child>(e2e::ChildOptions{
        asSessionUser({kwin, "--virtual", "--socket", kSocket, "--width", "1024", "--height", "768",
                       "--output-count", std::to_string(outputs), "--no-lockscreen",
                       "--no-global-shortcuts", "--no-kactivities"}),
        environment, root_ + "/kwin.log", root_, -1});
    // The wait also ends when KWin exits, so a crash at startup doesn't cost the full 20 seconds.
    // `running()` is therefore asked again to tell the two outcomes apart.
    if (!test::waitFor([&] { return fs::exists(runtime_ + "/" + kSocket) || !kwin_->running(); },
                       20s) ||
        !kwin_->running())
        throw std::runtime_error("kwin_wayland did not start; see " + root_ + "/kwin.log");

    input_ = std::make_unique<e2e::Child>(
        e2e::ChildOptions{asSessionUser({tool, root_ + "/input.in", root_ + "/input.out"}),
                          clientEnvironment(root_ + "/home"), root_ + "/input.log", root_, -1});
    test::waitFor(
        [&] {
            // A non-blocking open for writing fails on a FIFO until someone has it open for
            // reading, so success shows that the tool is listening. A blocking open would hang if
            // the tool had died.
            inputCommands_ = ::open((root_ + "/input.in").c_str(), O_WRONLY | O_NONBLOCK);
            return inputCommands_ >= 0 || !input_->running();
        },
        10s);
    if (inputCommands_ < 0) throw std::runtime_error("the fake input did not start");
    ::fcntl(inputCommands_, F_SETFL, 0);
    // Opening the read end with `O_NONBLOCK` returns at once, even if the tool hasn't opened its
    // side yet.
    inputAnswers_ = ::open((root_ + "/input.out").c_str(), O_RDONLY | O_NONBLOCK);
}

KwinSession::~KwinSession() {
    if (inputCommands_ >= 0) ::close(inputCommands_);
    if (inputAnswers_ >= 0) ::close(inputAnswers_);
    // The tool goes before the compositor it is connected to, and the directory last, since both
    // processes use files in it.
    input_.reset();
    kwin_.reset();
    std::error_code ignored;
    // The overload with an error code doesn't throw on filesystem errors, which would terminate
    // the program from a destructor.
    fs::remove_all(root_, ignored);
}

// With XDG_CONFIG_HOME unset, programs fall back to `.config` under `home`, so different homes
// keep separate settings. Removing the X11 variables leaves this session's Wayland socket as the
// display on offer.
e2e::Environment KwinSession::clientEnvironment(const std::string& home) const {
    e2e::Environment environment;
    environment.unset("DISPLAY")
        .unset("XAUTHORITY")
        .unset("QT_QPA_PLATFORM")
        .unset("QUOREL_PLATFORM")
        .unset("XDG_CONFIG_HOME")
        .unset("DBUS_SESSION_BUS_ADDRESS")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("WAYLAND_DISPLAY", kSocket)
        .set("HOME", home);
    return environment;
}

e2e::Child KwinSession::startClient(const std::vector<std::string>& argv, const std::string& home,
                                    const std::string& log) {
    return e2e::Child(
        e2e::ChildOptions{asSessionUser(argv), clientEnvironment(home), log, home, -1});
}

e2e::CommandResult KwinSession::runClient(const std::vector<std::string>& argv,
                                          const std::string& home) {
    return e2e::run(asSessionUser(argv), clientEnvironment(home), 10s);
}

// Uses `EXPECT` rather than `ASSERT` throughout, so a failed quit still reaches the stop and the
// log check below. `log` must be the file given to `startClient` for this program.
void KwinSession::quitAndCheck(e2e::Child& program, const std::string& home,
                               const std::string& log) {
    if (program.running()) {
        const e2e::CommandResult quit = runClient({quorel_, "--quit"}, home);
        EXPECT_TRUE(quit.ok()) << "quorel --quit " << quit.status.describe() << ": " << quit.errors;
        const std::optional<e2e::ExitStatus> ended = program.waitForExit(10s);
        EXPECT_TRUE(ended.has_value()) << "the program did not end at --quit";
        if (ended) {
            EXPECT_TRUE(ended->exitedWith(0)) << "at --quit the program " << ended->describe();
        }
    } else {
        ADD_FAILURE() << "the program ended before --quit: " << program.stop().describe();
    }
    // Comes before the log is read, so that the program's last lines are included.
    program.stop();
    const std::string error = protocolErrorIn(readKwinTraffic(log));
    EXPECT_EQ(error, "") << "a Wayland protocol error in the program's traffic";
}

// An existing folder is accepted, as `create_directories` doesn't treat it as an error.
std::string KwinSession::makeUserFolder(const std::string& name) {
    const std::string folder = root_ + "/" + name;
    fs::create_directories(folder);
    giveToSessionUser(folder);
    return folder;
}

void KwinSession::giveToUser(const std::string& path) { giveToSessionUser(path); }

// Sends one text command, so `key(30)` becomes "key 30". The other input methods work the same
// way.
void KwinSession::key(unsigned code) {
    askTool(inputCommands_, inputAnswers_, "key " + std::to_string(code));
}

void KwinSession::keyDown(unsigned code) {
    askTool(inputCommands_, inputAnswers_, "down " + std::to_string(code));
}

void KwinSession::keyUp(unsigned code) {
    askTool(inputCommands_, inputAnswers_, "up " + std::to_string(code));
}

void KwinSession::movePointer(int x, int y) {
    askTool(inputCommands_, inputAnswers_, "move " + std::to_string(x) + " " + std::to_string(y));
}

void KwinSession::press(const std::string& button) {
    askTool(inputCommands_, inputAnswers_, "press " + button);
}

void KwinSession::release(const std::string& button) {
    askTool(inputCommands_, inputAnswers_, "release " + button);
}

// The pointer moves first, so that the press lands at the given position.
void KwinSession::click(int x, int y, const std::string& button) {
    movePointer(x, y);
    press(button);
    // A person's click: the button stays down for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    release(button);
}

}  // namespace quorel::wayland_test
