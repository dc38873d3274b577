// The program runs once per user and session and is driven from outside:
// a second start, --menu and --quit, --help and --version, refused lines,
// a socket left by a killed instance, sockets and clients of another user,
// and a Wayland compositor beside the X server, as GNOME's, or one gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

// Menu 1 has one row, menu 3 fifteen; no About box.
const std::string kMenus =
    "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n"
    "[MENU1]\r\nOne=true\r\n"
    "[MENU3]\r\n"
    "R1=true\r\nR2=true\r\nR3=true\r\nR4=true\r\nR5=true\r\nR6=true\r\nR7=true\r\nR8=true\r\n"
    "R9=true\r\nR10=true\r\nR11=true\r\nR12=true\r\nR13=true\r\nR14=true\r\nR15=true\r\n";

const std::string kPanel = "Quorel menu";
// Dropped as a key drops it: centred on the middle of the 1024-pixel screen.
const WindowGeometry kMenu1ByKey{412, 1, 200, 28};
const WindowGeometry kMenu3ByKey{412, 1, 200, 252};

// The user nobody logs in as, for the sockets and clients of another user.
constexpr uid_t kOtherUser = 65534;

class OneInstance : public SessionTest {
protected:
    void start() {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(kMenus));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }
    bool panelRestsAt(const WindowGeometry& place) const {
        return shownGeometry(x(), kPanel) == place;
    }
    bool panelHidden() const { return !findWindow(x(), kPanel, Visibility::Viewable); }
    size_t strips() const { return findWindows(x(), "Quorel", Visibility::Viewable).size(); }
};

std::string described(const CommandResult& result) {
    return result.status.describe() + "\nstdout: " + result.output + "\nstderr: " + result.errors;
}

// The lock lies beside the socket, of the same name.
std::string lockPathBeside(const std::string& socket) {
    return socket.substr(0, socket.rfind('.')) + ".lock";
}

size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

// --- a second start ---------------------------------------------------------

TEST_F(OneInstance, ASecondStartFindsTheRunningOneSaysSoAndEndsWithZero) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    activate(x(), other.window());
    const auto second = quorel_->command({});
    EXPECT_TRUE(second.status.exitedWith(0)) << described(second);
    EXPECT_NE(second.errors.find("already running"), std::string::npos) << described(second);
    EXPECT_EQ(strips(), 1u) << "one strip on the edge";
    // The first is unharmed: it runs, and a click drops its menu.
    EXPECT_TRUE(quorel_->running());
    click(x(), 500, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt({400, 1, 200, 28}); })) << panelState(x());
}

TEST_F(OneInstance, TwoStartsAtTheSameMomentGiveOneInstance) {
    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(kMenus));
    Child twin(ChildOptions{.argv = {QUOREL_BINARY},
                            .environment = quorel_->environment(),
                            .logFile = quorel_->home() + "/twin.log",
                            .workDirectory = quorel_->home(),
                            .inheritFd = -1});
    // One of the two ends at once with 0; the other keeps running with its strip.
    ASSERT_TRUE(waitFor([&] { return !quorel_->running() || !twin.running(); }))
        << "both kept running\n"
        << quorel_->log();
    const auto ended = !quorel_->running() ? quorel_->exitStatus() : twin.exitStatus();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->exitedWith(0)) << ended->describe();
    EXPECT_TRUE(quorel_->running() || twin.running()) << "neither runs";
    EXPECT_TRUE(waitFor([&] { return strips() == 1; }));
    EXPECT_EQ(strips(), 1u);
    // The test's own check at the end wants the program it started alive.
    if (!quorel_->running()) quorel_.reset();
}

// --- the session: a Wayland compositor beside the X server -----------------

// A compositor the program does not run on (it offers no shell of ordinary
// windows, as GNOME's mutter offers no layer shell), listening in the
// session's runtime folder: the program runs on the X server beside it, as
// through mutter's XWayland, where every program has both variables.
TEST_F(OneInstance, BesideACompositorItDoesNotRunOnItIsFoundByCallersWithBothVariables) {
    const std::string name = "wayland-beside";
    Child compositor(
        ChildOptions{.argv = {QUOREL_BARE_COMPOSITOR, name},
                     .environment = Environment().set("XDG_RUNTIME_DIR", x().runtimeDirectory()),
                     .logFile = {},
                     .workDirectory = {},
                     .inheritFd = -1});
    ASSERT_TRUE(waitFor([&] { return test::exists(x().runtimeDirectory() + "/" + name); }))
        << "the compositor did not listen";
    quorel_ = std::make_unique<QuorelProcess>(
        x(), QuorelOptions().withQuorelIni(kMenus).withVariable("WAYLAND_DISPLAY", name));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip on the X server\n" << quorel_->log();
    EXPECT_TRUE(test::exists(x().runtimeDirectory() + "/quorel-" + name + ".socket"));

    const auto menu = quorel_->command({"--menu", "1"});
    EXPECT_TRUE(menu.status.exitedWith(0)) << described(menu);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());

    const auto second = quorel_->command({});
    EXPECT_TRUE(second.status.exitedWith(0)) << described(second);
    EXPECT_NE(second.errors.find("already running"), std::string::npos) << described(second);
    EXPECT_EQ(strips(), 1u);
}

// WAYLAND_DISPLAY naming a compositor that is gone beside a good DISPLAY:
// the program runs on the X server, says at most one line about it, and is
// the X display's, so a binding of an X11 desktop, DISPLAY alone, finds it.
struct GoneCompositor {
    const char* rule;
    bool socketLeft;  // the compositor died and left its socket file
};

void PrintTo(const GoneCompositor& c, std::ostream* out) { *out << c.rule; }

class BesideAGoneCompositor : public OneInstance,
                              public ::testing::WithParamInterface<GoneCompositor> {};

TEST_P(BesideAGoneCompositor, TheProgramIsTheXDisplaysAndABindingWithDisplayAloneFindsIt) {
    const std::string name = "wayland-gone";
    if (GetParam().socketLeft) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = x().runtimeDirectory() + "/" + name;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    quorel_ = std::make_unique<QuorelProcess>(
        x(), QuorelOptions().withQuorelIni(kMenus).withVariable("WAYLAND_DISPLAY", name));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip on the X server\n" << quorel_->log();
    EXPECT_LE(lineCount(quorel_->log()), 1u) << quorel_->log();
    EXPECT_TRUE(test::exists(quorel_->socketPath()));

    Environment binding = quorel_->environment();
    binding.unset("WAYLAND_DISPLAY");
    const auto menu = run({QUOREL_BINARY, "--menu", "1"}, binding, 10s);
    EXPECT_TRUE(menu.status.exitedWith(0)) << described(menu);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
}

INSTANTIATE_TEST_SUITE_P(, BesideAGoneCompositor,
                         ::testing::Values(GoneCompositor{"its socket left behind", true},
                                           GoneCompositor{"nothing at its name", false}),
                         [](const auto& row) { return test::paramName(row.param.rule); });

// --- --menu and --quit ------------------------------------------------------

TEST_F(OneInstance, MenuDropsTheMenuAsItsKeyDoesWhileAnotherProgramIsActive) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    activate(x(), other.window());

    const auto first = quorel_->command({"--menu", "1"});
    EXPECT_TRUE(first.status.exitedWith(0)) << described(first);
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());

    // A visible panel closes first and the new menu drops.
    const auto third = quorel_->command({"--menu", "3"});
    EXPECT_TRUE(third.status.exitedWith(0)) << described(third);
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(kMenu3ByKey); })) << panelState(x());

    // The panel has the keyboard, as after a key on the strip.
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());
}

TEST_F(OneInstance, QuitEndsTheInstanceWithZeroAndRemovesItsSocket) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(test::exists(quorel_->socketPath()));
    const auto quit = quorel_->command({"--quit"});
    EXPECT_TRUE(quit.status.exitedWith(0)) << described(quit);
    const auto status = [&] { return quorel_->exitStatus(); };
    ASSERT_TRUE(waitFor([&] { return !quorel_->running(); })) << "still running after --quit";
    EXPECT_TRUE(status()->exitedWith(0)) << status()->describe();
    EXPECT_FALSE(test::exists(quorel_->socketPath()));
    EXPECT_FALSE(test::exists(lockPathBeside(quorel_->socketPath())));

    const auto afterwards = quorel_->command({"--menu", "1"});
    EXPECT_TRUE(afterwards.status.exitedWith(1)) << described(afterwards);
    quorel_.reset();
}

TEST_F(OneInstance, WithNoInstanceMenuAndQuitEndWithOneAndStartNothing) {
    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(kMenus));
    ASSERT_TRUE(quorel_->waitForStrip());
    ASSERT_TRUE(quorel_->command({"--quit"}).ok());
    ASSERT_TRUE(waitFor([&] { return !quorel_->running(); }));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--menu", "2"}, std::vector<std::string>{"--quit"}}) {
        const auto result = quorel_->command(arguments);
        EXPECT_TRUE(result.status.exitedWith(1)) << arguments[0] << ": " << described(result);
        EXPECT_NE(result.errors.find("not running"), std::string::npos) << described(result);
        EXPECT_EQ(lineCount(result.errors), 1u) << described(result);
        EXPECT_EQ(strips(), 0u) << arguments[0] << " started a launcher";
    }
    quorel_.reset();
}

// --- the command line itself ------------------------------------------------

TEST_F(OneInstance, HelpAndVersionPrintAndEndWithZeroWithoutStarting) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto help = quorel_->command({"--help"});
    EXPECT_TRUE(help.status.exitedWith(0)) << described(help);
    for (const char* option : {"--menu <n>", "--quit", "--help", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << "\n" << help.output;
    EXPECT_EQ(help.output.rfind("Usage: quorel", 0), 0u) << help.output;
    const auto version = quorel_->command({"--version"});
    EXPECT_TRUE(version.status.exitedWith(0)) << described(version);
    EXPECT_EQ(version.output, "quorel 4.3.0\n");
    EXPECT_EQ(strips(), 1u);
    EXPECT_TRUE(panelHidden());
}

struct RefusedLine {
    const char* name;
    std::vector<std::string> arguments;
    friend void PrintTo(const RefusedLine& line, std::ostream* out) { *out << line.name; }
};

class RefusedLines : public OneInstance, public ::testing::WithParamInterface<RefusedLine> {};

TEST_P(RefusedLines, OneLineOnStandardErrorExitTwoAndNothingSent) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto result = quorel_->command(GetParam().arguments);
    EXPECT_TRUE(result.status.exitedWith(2)) << described(result);
    EXPECT_EQ(lineCount(result.errors), 1u) << described(result);
    EXPECT_EQ(result.output, "");
    // Nothing reached the instance: the next request is the first it acts on.
    ASSERT_TRUE(quorel_->command({"--menu", "1"}).ok());
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
}

INSTANTIATE_TEST_SUITE_P(, RefusedLines,
                         ::testing::Values(RefusedLine{"MenuZero", {"--menu", "0"}},
                                           RefusedLine{"MenuFour", {"--menu", "4"}},
                                           RefusedLine{"MenuX", {"--menu", "x"}},
                                           RefusedLine{"MenuThree2", {"--menu", "3x"}},
                                           RefusedLine{"MenuWithoutNumber", {"--menu"}},
                                           RefusedLine{"UnknownOption", {"--frobnicate"}},
                                           RefusedLine{"AnArgument", {"menu1"}},
                                           RefusedLine{"MenuAndQuit", {"--menu", "3", "--quit"}}),
                         [](const auto& test) { return std::string(test.param.name); });

// What a session's end (SIGTERM), Ctrl+C (SIGINT) and a closed terminal
// (SIGHUP) do: end the program as --quit does, with a menu showing.
struct EndSignal {
    const char* name;
    int number;
};

void PrintTo(const EndSignal& signal, std::ostream* out) { *out << signal.name; }

class EndSignals : public OneInstance, public testing::WithParamInterface<EndSignal> {};

TEST_P(EndSignals, EndTheInstanceAsQuitDoesWithItsWindowsSocketAndLockGone) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(quorel_->command({"--menu", "3"}).status.exitedWith(0));
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(kMenu3ByKey); })) << panelState(x());
    const std::string lock = lockPathBeside(quorel_->socketPath());
    ASSERT_TRUE(test::exists(lock));

    ASSERT_EQ(::kill(quorel_->pid(), GetParam().number), 0);
    ASSERT_TRUE(waitFor([&] { return !quorel_->running(); })) << "still running";
    EXPECT_TRUE(quorel_->exitStatus()->exitedWith(0)) << quorel_->exitStatus()->describe();
    EXPECT_FALSE(test::exists(quorel_->socketPath())) << "the socket stays";
    EXPECT_FALSE(test::exists(lock)) << "the lock stays";
    EXPECT_TRUE(waitFor([&] { return strips() == 0 && panelHidden(); })) << panelState(x());
    quorel_.reset();

    // The next start is an instance of its own at once.
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(quorel_->command({"--menu", "1"}).status.exitedWith(0));
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
}

INSTANTIATE_TEST_SUITE_P(, EndSignals,
                         testing::Values(EndSignal{"SIGTERM", SIGTERM}, EndSignal{"SIGINT", SIGINT},
                                         EndSignal{"SIGHUP", SIGHUP}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- sockets left behind, and other users -----------------------------------

TEST_F(OneInstance, ASocketLeftByAKilledInstanceIsTakenOver) {
    ASSERT_NO_FATAL_FAILURE(start());
    ::kill(quorel_->pid(), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return !quorel_->running(); }));
    ASSERT_TRUE(test::exists(quorel_->socketPath())) << "the killed instance left no socket";
    ASSERT_TRUE(waitFor([&] { return strips() == 0; }));
    quorel_.reset();

    ASSERT_NO_FATAL_FAILURE(start());
    const auto menu = quorel_->command({"--menu", "1"});
    EXPECT_TRUE(menu.status.exitedWith(0)) << described(menu);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
}

// A process of another user listening at the program's socket path: it
// records whatever reaches it on a pipe.
class ForeignListener {
public:
    explicit ForeignListener(const std::string& path) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::chown(path.c_str(), kOtherUser, kOtherUser) != 0 || ::setgid(kOtherUser) != 0 ||
                ::setuid(kOtherUser) != 0 || ::listen(listening, 4) != 0)
                ::_exit(3);
            ::write(fds[1], "R", 1);  // ready
            for (;;) {
                const int client = ::accept(listening, nullptr, nullptr);
                if (client < 0) continue;
                ::write(fds[1], "C", 1);
                char buffer[64];
                ssize_t n;
                while ((n = ::read(client, buffer, sizeof buffer)) > 0) ::write(fds[1], buffer, n);
                ::close(client);
            }
        }
        ::close(fds[1]);
        reading_ = fds[0];
        char ready = 0;
        pollfd p{reading_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1 || ::read(reading_, &ready, 1) != 1 || ready != 'R')
            throw std::runtime_error("the other user's listener did not start");
    }
    ~ForeignListener() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(reading_);
    }
    // What reached it so far: "C" for each connection, then its bytes.
    std::string received() const {
        std::string text;
        pollfd p{reading_, POLLIN, 0};
        char buffer[256];
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::read(reading_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    int reading_ = -1;
};

TEST_F(OneInstance, ASocketOfAnotherUserIsRefusedAndNothingIsSentToIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's socket needs root";
    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(kMenus));
    ASSERT_TRUE(quorel_->waitForStrip());
    ASSERT_TRUE(quorel_->command({"--quit"}).ok());
    ASSERT_TRUE(waitFor([&] { return !quorel_->running(); }));

    const ForeignListener listener(quorel_->socketPath());
    const auto menu = quorel_->command({"--menu", "1"});
    EXPECT_TRUE(menu.status.exitedWith(1)) << described(menu);
    EXPECT_NE(menu.errors.find("not this user's"), std::string::npos) << described(menu);
    const auto startAgain = quorel_->command({});
    EXPECT_TRUE(startAgain.status.exitedWith(1)) << described(startAgain);
    EXPECT_EQ(strips(), 0u);
    EXPECT_EQ(listener.received(), "") << "something reached the other user's socket";
    struct stat info = {};
    EXPECT_EQ(::lstat(quorel_->socketPath().c_str(), &info), 0)
        << "the other user's socket was removed";
    quorel_.reset();
}

// A client running as another user, let through the folder and the socket's
// mode: the instance drops it on its peer credentials without an answer.
TEST_F(OneInstance, AClientOfAnotherUserGetsNoAnswerAndMovesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
    ASSERT_NO_FATAL_FAILURE(start());
    const std::filesystem::path runtime(x().runtimeDirectory());
    for (const auto& folder : {runtime.parent_path(), runtime}) ::chmod(folder.c_str(), 0711);
    ::chmod(quorel_->socketPath().c_str(), 0666);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        ::close(fds[0]);
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = quorel_->socketPath();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        (void)::send(fd, "menu 3\n", 7, MSG_NOSIGNAL);  // the instance may have closed it already
        char buffer[64];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) ::write(fds[1], buffer, n);
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(client, &status, WNOHANG) == client; }));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's client could not connect";
    char answer[64];
    EXPECT_EQ(::read(fds[0], answer, sizeof answer), 0) << "the other user's client was answered";
    ::close(fds[0]);

    // The instance goes on, and the next request of its own user is the one it acts on.
    ASSERT_TRUE(quorel_->command({"--menu", "1"}).ok());
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
}

// --- what the socket takes ---------------------------------------------------

std::optional<int> connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

TEST_F(OneInstance, GarbageSilenceAndAFloodOnTheSocketLeaveItRunningAndResponsive) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string before = quorel_->readConfigFile("QUOREL.INI");
    std::vector<int> held;
    for (int i = 0; i < 100; ++i)
        if (auto fd = connectTo(quorel_->socketPath())) held.push_back(*fd);
    const std::vector<std::string> garbage = {std::string("\0\xff\x01menu 1\n", 10),
                                              "menu 1 \n",
                                              "MENU 1\n",
                                              "menu 1\nquit\n",
                                              "quit",
                                              "run xterm\n",
                                              std::string(5000, 'A'),
                                              "menu 01\n",
                                              "quit\r\n"};
    for (size_t i = 0; i < garbage.size() && i < held.size(); ++i)
        (void)::send(held[i], garbage[i].data(), garbage[i].size(), MSG_NOSIGNAL);

    // Responsive while the silent connections are still open.
    const auto menu = quorel_->command({"--menu", "3"});
    EXPECT_TRUE(menu.status.exitedWith(0)) << described(menu);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu3ByKey); })) << panelState(x());
    for (const int fd : held) ::close(fd);
    EXPECT_TRUE(quorel_->running());
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), before) << "the socket wrote the menu file";
}

// Connections of the user's own that crowd the socket: `idle` that say
// nothing and `junk` that send bytes no request begins with, each opened
// again as soon as the instance closes it, until the crowd is destroyed.
class SocketCrowd {
public:
    SocketCrowd(std::string path, size_t idle, size_t junk)
        : path_(std::move(path)), slots_(idle + junk, -1), idle_(idle) {
        thread_ = std::thread([this] { run(); });
    }
    ~SocketCrowd() {
        stop_ = true;
        thread_.join();
        for (const int fd : slots_)
            if (fd >= 0) ::close(fd);
    }
    SocketCrowd(const SocketCrowd&) = delete;
    SocketCrowd& operator=(const SocketCrowd&) = delete;
    // Connections made so far, the first ones and those made again.
    size_t opened() const { return opened_; }
    // Whether every slot holds a connection at the moment.
    bool full() const { return full_; }

private:
    void fill() {
        bool all = true;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i] >= 0) continue;
            const std::optional<int> fd = connectTo(path_);
            if (!fd) {
                all = false;  // a full backlog: tried again in the next round
                continue;
            }
            if (i >= idle_) {
                static const std::string junk[] = {"GET / HTTP/1.1", "\xff\xfe\x00", "menu 9",
                                                   "QUIT"};
                const std::string& bytes = junk[i % std::size(junk)];
                (void)::send(*fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            }
            slots_[i] = *fd;
            ++opened_;
        }
        full_ = all;
    }
    void run() {
        while (!stop_) {
            fill();
            std::vector<pollfd> ready;
            for (const int fd : slots_) ready.push_back({fd, POLLIN, 0});
            // Wakes when the instance closes one, or to see whether to stop.
            if (::poll(ready.data(), ready.size(), 20) <= 0) continue;
            for (size_t i = 0; i < ready.size(); ++i) {
                if (ready[i].fd < 0 || ready[i].revents == 0) continue;
                char buffer[64];
                if (::recv(ready[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) continue;
                ::close(ready[i].fd);
                slots_[i] = -1;
            }
        }
    }

    std::string path_;
    std::vector<int> slots_;
    size_t idle_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> opened_{0};
    std::atomic<bool> full_{false};
    std::thread thread_;
};

TEST_F(OneInstance, ACrowdOfIdleAndJunkConnectionsOfTheUserDoesNotKeepMenuFromItsPanel) {
    // Menu 2 has two rows.
    const std::string menus = kMenus + "[MENU2]\r\nTwo=true\r\nMore=true\r\n";
    const WindowGeometry menu2ByKey{412, 1, 200, 44};
    OtherProgram other(x());
    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    activate(x(), other.window());

    const SocketCrowd crowd(quorel_->socketPath(), 64, 8);
    ASSERT_TRUE(waitFor([&] { return crowd.full(); })) << "the crowd never got in";
    // As a key binding is pressed now and then while the crowd stays.
    for (int round = 1; round <= 10; ++round) {
        const auto menu = quorel_->command({"--menu", "2"});
        EXPECT_TRUE(menu.status.exitedWith(0)) << "round " << round << ": " << described(menu);
        ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu2ByKey); }, 5s))
            << "round " << round << ": " << panelState(x());
        key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());
    }
    EXPECT_GT(crowd.opened(), 72u) << "the junk was never closed";
    EXPECT_TRUE(quorel_->running());
}

// --- the runtime folder -----------------------------------------------------

TEST_F(OneInstance, AWorldWritableRuntimeFolderIsPassedOverForThePrivateOneWithAWarning) {
    // A folder anyone may write to, as /tmp is: another user could make the
    // socket or the lock there first.
    const test::TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string own = "/tmp/quorel-" + std::to_string(::geteuid());
    const std::string warning = "quorel: XDG_RUNTIME_DIR " + shared.path() +
                                " is writable by other users (mode 1777); using " + own +
                                " instead\n";

    OtherProgram other(x());
    quorel_ = std::make_unique<QuorelProcess>(
        x(), QuorelOptions().withQuorelIni(kMenus).withVariable("XDG_RUNTIME_DIR", shared.path()));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    activate(x(), other.window());

    const std::string name = std::filesystem::path(quorel_->socketPath()).filename();
    EXPECT_TRUE(test::exists(own + "/" + name)) << quorel_->log();
    EXPECT_TRUE(std::filesystem::is_empty(shared.path())) << "the shared folder was used";
    EXPECT_NE(quorel_->log().find(warning), std::string::npos) << quorel_->log();

    const auto menu = quorel_->command({"--menu", "1"});
    EXPECT_TRUE(menu.status.exitedWith(0)) << described(menu);
    EXPECT_EQ(menu.errors, warning);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(kMenu1ByKey); })) << panelState(x());
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());

    const auto quit = quorel_->command({"--quit"});
    EXPECT_TRUE(quit.status.exitedWith(0)) << described(quit);
    EXPECT_TRUE(waitFor([&] { return !test::exists(own + "/" + name); }))
        << "the socket stayed after the end";
}

}  // namespace
}  // namespace quorel::e2e
