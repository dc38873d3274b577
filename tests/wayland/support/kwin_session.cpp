#include "wayland/support/kwin_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/wait.h"
#include "wayland/support/session_user.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr const char* kSocket = "kwin-test-0";
}

KwinSession::KwinSession(int outputs) {
    root_ = makeSessionRoot("quorel-kwin");
    runtime_ = root_ + "/run";
    fs::create_directory(runtime_);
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
    giveToSessionUser(runtime_);
    giveToSessionUser(root_ + "/home");

    e2e::Environment environment;
    environment.unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .unset("DBUS_SESSION_BUS_ADDRESS")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("HOME", root_ + "/home")
        .set("KWIN_COMPOSE", "Q")
        .set("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
    kwin_ = std::make_unique<e2e::Child>(e2e::ChildOptions{
        asSessionUser({kwin, "--virtual", "--socket", kSocket, "--width", "1024", "--height", "768",
                       "--output-count", std::to_string(outputs), "--no-lockscreen",
                       "--no-global-shortcuts", "--no-kactivities"}),
        environment, root_ + "/kwin.log", root_, -1});
    if (!test::waitFor([&] { return fs::exists(runtime_ + "/" + kSocket) || !kwin_->running(); },
                       20s) ||
        !kwin_->running())
        throw std::runtime_error("kwin_wayland did not start; see " + root_ + "/kwin.log");

    input_ = std::make_unique<e2e::Child>(
        e2e::ChildOptions{asSessionUser({tool, root_ + "/input.in", root_ + "/input.out"}),
                          clientEnvironment(root_ + "/home"), root_ + "/input.log", root_, -1});
    test::waitFor(
        [&] {
            inputCommands_ = ::open((root_ + "/input.in").c_str(), O_WRONLY | O_NONBLOCK);
            return inputCommands_ >= 0 || !input_->running();
        },
        10s);
    if (inputCommands_ < 0) throw std::runtime_error("the fake input did not start");
    ::fcntl(inputCommands_, F_SETFL, 0);
    inputAnswers_ = ::open((root_ + "/input.out").c_str(), O_RDONLY | O_NONBLOCK);
}

KwinSession::~KwinSession() {
    if (inputCommands_ >= 0) ::close(inputCommands_);
    if (inputAnswers_ >= 0) ::close(inputAnswers_);
    input_.reset();
    kwin_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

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

std::string KwinSession::makeUserFolder(const std::string& name) {
    const std::string folder = root_ + "/" + name;
    fs::create_directories(folder);
    giveToSessionUser(folder);
    return folder;
}

void KwinSession::giveToUser(const std::string& path) { giveToSessionUser(path); }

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

void KwinSession::click(int x, int y, const std::string& button) {
    movePointer(x, y);
    press(button);
    // A person's click: the button stays down for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    release(button);
}

}  // namespace quorel::wayland_test
