/*
 * Sets up a headless labwc in a session folder of its own, drives it with small tools, and runs
 * the real program in it to judge its Wayland traffic. The constructor goes in a fixed order:
 * folders, program copies, configuration and fifos first, then their owner, then the compositor,
 * and last the input tools, which need its socket. Clients join this compositor through
 * clientEnvironment(), which carries the socket name found at the start. Pointer commands go as
 * lines to one long-lived tool, while each key press and picture is a process of its own.
 * QuorelOnLabwc keeps a reference to the session, so the session must outlive it.
 */
#include "wayland/support/labwc_session.h"
#include "support/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "e2e/support/artifacts.h"
#include "support/wait.h"
#include "wayland/support/session_user.h"
#include "wayland/support/wayland_traffic.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Child;
using e2e::Environment;

bool LabwcSession::available() { return e2e::run({"labwc", "--version"}, Environment()).ok(); }

LabwcSession::LabwcSession() {
    root_ = makeSessionRoot("quorel-labwc");
    runtime_ = root_ + "/run";
    home_ = root_ + "/home";
    fs::create_directory(runtime_);
    // The XDG rules ask for mode 0700 on a runtime folder, whatever the umask left.
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::create_directory(home_);
    fs::create_directories(root_ + "/config");
    fs::create_directory(root_ + "/shots");
    quorel_ = copyProgram(QUOREL_BINARY, root_);
    otherWindow_ = copyExecutable(QUOREL_OTHER_WINDOW, root_);
    pointerTool_ = copyExecutable(QUOREL_VIRTUAL_POINTER, root_);
    {
        // No focus that follows the pointer; the other program's window
        // (its app_id is its file's name) fills the output, undecorated.
        std::ofstream config(root_ + "/config/rc.xml");
        // The identifier is taken from the copy's file name, so the rule follows a renamed
        // program. The enclosing block closes the stream, so the file is complete before labwc
        // starts.
        config << "<?xml version=\"1.0\"?>\n<labwc_config>\n"
                  "  <focus><followMouse>no</followMouse></focus>\n"
                  "  <windowRules>\n"
                  "    <windowRule identifier=\"" +
                      fs::path(otherWindow_).filename().string() +
                      "\" serverDecoration=\"no\">\n"
                      "      <action name=\"Maximize\"/>\n"
                      "    </windowRule>\n"
                      "  </windowRules>\n</labwc_config>\n";
    }
    // Mode 0600 admits the owner only, so the tool can open these only after the hand-over below.
    // Commands go in by pointer.in, and answers come back by pointer.out.
    for (const char* fifo : {"/pointer.in", "/pointer.out"}) {
        if (::mkfifo((root_ + fifo).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    // Comes after all of these exist and before labwc starts, since labwc makes its socket in /run
    // as the session user.
    for (const char* path : {"/run", "/home", "/config", "/shots", "/pointer.in", "/pointer.out"})
        giveToSessionUser(root_ + path);

    log_ = root_ + "/labwc.log";
    Environment environment;
    // The headless backend needs no screen, and pixman draws in software. No size is set here, so
    // kLabwcWidth and kLabwcHeight have to agree with the output the backend makes by itself.
    environment.unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .unset("XDG_CONFIG_HOME")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("HOME", home_)
        .set("WLR_BACKENDS", "headless")
        .set("WLR_LIBINPUT_NO_DEVICES", "1")
        .set("WLR_RENDERER", "pixman")
        .set("WLR_HEADLESS_OUTPUTS", "1");
    labwc_ = std::make_unique<Child>(e2e::ChildOptions{
        asSessionUser({"labwc", "-d", "-C", root_ + "/config"}), environment, log_, root_, -1});
    // The wait ends on a socket or on labwc's death, so a true result alone does not mean success;
    // socket_ is checked too.
    const bool up = test::waitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(runtime_)) {
                const std::string name = entry.path().filename().string();
                // The lock file beside the socket, such as wayland-0.lock, has the same prefix, so
                // the file's kind is tested as well.
                if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
                    socket_ = name;
                    return true;
                }
            }
            return !labwc_->running();
        },
        10s);
    if (!up || socket_.empty()) throw std::runtime_error("labwc did not start; see " + log_);

    // One keyboard for the whole session, as on sway.
    keyboard_ = std::make_unique<Child>(e2e::ChildOptions{
        asSessionUser({"wtype", "-s", "86400000"}), clientEnvironment(), {}, root_, -1});
    pointer_ = std::make_unique<Child>(e2e::ChildOptions{
        asSessionUser({pointerTool_, root_ + "/pointer.in", root_ + "/pointer.out",
                       std::to_string(kLabwcWidth), std::to_string(kLabwcHeight)}),
        clientEnvironment(), root_ + "/pointer.log", root_, -1});
    test::waitFor(
        [&] {
            // Opening a fifo for writing with O_NONBLOCK fails until a reader has it open, so
            // success shows that the tool is listening. A blocking open would hang if the tool had
            // died.
            pointerInput_ = ::open((root_ + "/pointer.in").c_str(), O_WRONLY | O_NONBLOCK);
            return pointerInput_ >= 0 || !pointer_->running();
        },
        10s);
    // Once open, the descriptor goes back to blocking mode, so that a write waits for room in the
    // fifo instead of failing.
    if (pointerInput_ < 0) throw std::runtime_error("the virtual pointer did not start");
    ::fcntl(pointerInput_, F_SETFL, 0);
    pointerOutput_ = ::open((root_ + "/pointer.out").c_str(), O_RDONLY | O_NONBLOCK);
    // The pointer answers once it is made; the keyboard once a key of it
    // goes through.
    movePointer(kLabwcWidth - 1, kLabwcHeight - 1);
    // Shift alone types no text; if it cannot be sent, key() throws and the session is not made.
    key("Shift_L");
}

LabwcSession::~LabwcSession() {
    if (pointerInput_ >= 0) ::close(pointerInput_);
    if (pointerOutput_ >= 0) ::close(pointerOutput_);
    // The input tools go before the compositor they are connected to, and the folder with the
    // sockets, fifos and logs goes last.
    pointer_.reset();
    keyboard_.reset();
    labwc_.reset();
    // With an error_code, a failed removal is passed over; an exception leaving a destructor would
    // end the whole test run.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// Useful only once socket_ is known. What could lead a client to another display, bus or
// configuration is removed; without XDG_CONFIG_HOME, settings are looked for in .config under
// HOME. An empty `home` means the session's own.
Environment LabwcSession::clientEnvironment(const std::string& home) const {
    Environment environment;
    environment.unset("DISPLAY")
        .unset("XAUTHORITY")
        .unset("QT_QPA_PLATFORM")
        .unset("QUOREL_PLATFORM")
        .unset("XDG_CONFIG_HOME")
        .unset("XDG_DATA_HOME")
        .unset("DBUS_SESSION_BUS_ADDRESS")
        .unset("SWAYSOCK")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("WAYLAND_DISPLAY", socket_)
        .set("HOME", home.empty() ? home_ : home);
    return environment;
}

Child LabwcSession::startClient(const std::vector<std::string>& argv, const std::string& home,
                                const std::string& log) {
    return Child(e2e::ChildOptions{asSessionUser(argv), clientEnvironment(home), log,
                                   home.empty() ? home_ : home, -1});
}

e2e::CommandResult LabwcSession::runClient(const std::vector<std::string>& argv,
                                           const std::string& home) {
    return e2e::run(asSessionUser(argv), clientEnvironment(home), 10s);
}

// A name used twice gives the same folder again. Files the test writes into it afterwards belong
// to the test's user until giveToUser() is called.
std::string LabwcSession::makeUserFolder(const std::string& name) {
    const std::string folder = root_ + "/" + name;
    fs::create_directories(folder);
    giveToSessionUser(folder);
    return folder;
}

void LabwcSession::giveToUser(const std::string& path) { giveToSessionUser(path); }

void LabwcSession::command(const std::string& line) {
    askTool(pointerInput_, pointerOutput_, line);
}

void LabwcSession::movePointer(int x, int y) {
    command("move " + std::to_string(x) + " " + std::to_string(y));
}

// The move comes first because a press carries no position: it lands on whatever is under the
// pointer.
void LabwcSession::click(int x, int y, const std::string& button) {
    movePointer(x, y);
    command("press " + button);
    // A person's click: the button stays down for a moment.
    std::this_thread::sleep_for(60ms);
    command("release " + button);
}

void LabwcSession::key(const std::string& keysym) {
    const e2e::CommandResult result = runClient({"wtype", "-k", keysym});
    if (!result.ok()) throw std::runtime_error("wtype -k " + keysym + ": " + result.errors);
}

void LabwcSession::type(const std::string& text) {
    const e2e::CommandResult result = runClient({"wtype", text});
    if (!result.ok()) throw std::runtime_error("wtype " + text + ": " + result.errors);
}

// Gives nothing when grim fails or its file cannot be read as an image.
std::optional<QImage> LabwcSession::screenshot(const std::string& name) {
    const std::string file = root_ + "/shots/shot.png";
    std::error_code ignored;
    // Each picture uses the same file, so the last one is removed first; otherwise a failed grim
    // could leave it to pass for the new one.
    fs::remove(file, ignored);
    if (!runClient({"grim", file}).ok()) return std::nullopt;
    QImage image(QString::fromStdString(file));
    if (image.isNull()) return std::nullopt;
    if (!name.empty()) e2e::keepArtifact(file, name + ".png");
    return image;
}

void LabwcSession::keepLog(const std::string& name) const { e2e::keepArtifact(log_, name); }

QuorelOnLabwc::QuorelOnLabwc(LabwcSession& labwc, const std::string& quorelIni) : labwc_(labwc) {
    home_ = labwc.makeUserFolder("quorel-home");
    fs::create_directories(home_ + "/.config/quorel");
    std::ofstream(home_ + "/.config/quorel/QUOREL.INI", std::ios::binary) << quorelIni;
    // The folder already had its owner, but .config and the menu file were made since by the
    // test's user.
    labwc.giveToUser(home_);
    log_ = labwc.makeUserFolder("quorel-log") + "/quorel.log";
    // WAYLAND_DEBUG is set for this process alone, so its log holds no traffic of the commands run
    // beside it.
    process_ = std::make_unique<Child>(
        labwc.startClient({"env", "WAYLAND_DEBUG=client", labwc.quorelBinary()}, home_, log_));
}

// A program that has already ended skips the quit, but its traffic is judged all the same.
QuorelOnLabwc::~QuorelOnLabwc() {
    if (process_->running()) {
        if (labwc_.runClient({labwc_.quorelBinary(), "--quit"}, home_).ok()) {
            // No exit within 10 s becomes a TimedOut status, which fails the check below like a
            // wrong exit code.
            const e2e::ExitStatus ended = process_->waitForExit(10s).value_or(
                e2e::ExitStatus{e2e::ExitStatus::Kind::TimedOut, 0});
            EXPECT_TRUE(ended.exitedWith(0))
                << "at quorel --quit the program " << ended.describe() << "\n"
                << log();
        }
        process_->stop();
    }
    // Read only after the program has ended, so that its last messages count too.
    const TrafficReading traffic = readTraffic(test::readFile(log_));
    // Without this, an empty log would pass, as it has no faults either.
    EXPECT_GT(traffic.rolesMade, 0) << "no layer surface in the program's Wayland traffic";
    for (const std::string& fault : traffic.faults)
        ADD_FAILURE() << "the program's Wayland traffic: " << fault;
    // Comes after the checks, so that a failure they add also keeps the logs, and before the
    // session's destructor deletes them.
    if (e2e::currentTestFailed()) {
        e2e::keepArtifact(log_, e2e::currentTestName() + "-quorel.log");
        labwc_.keepLog(e2e::currentTestName() + "-labwc.log");
    }
}

std::string QuorelOnLabwc::configFile(const std::string& name) const {
    return test::readFile(home_ + "/.config/quorel/" + name);
}

// The log file mixes messages and traffic; this takes the traffic out, while traffic() returns the
// file as it is.
std::string QuorelOnLabwc::log() const { return withoutTraffic(test::readFile(log_)); }

std::string QuorelOnLabwc::traffic() const { return test::readFile(log_); }

// Starts the binary a second time with the same HOME; the result is that of this second process,
// not of the running program.
e2e::CommandResult QuorelOnLabwc::menuCommand(int menu) {
    return labwc_.runClient({labwc_.quorelBinary(), "--menu", std::to_string(menu)}, home_);
}

}  // namespace quorel::wayland_test
