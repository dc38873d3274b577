/*
 * Starts a headless sway in a temporary folder of its own and drives it as a user would. The
 * constructor goes step by step: files and FIFOs, then sway, then the virtual keyboard and
 * pointer, which need the socket sway has made, and last the focus on the first output. Pointer
 * input goes through two FIFOs to a helper that answers each line, while keys are sent by separate
 * wtype runs. What happened is read back from sway's debug log and from screenshots. The clients
 * of the session share one environment, which points them at this compositor only.
 */
#include "wayland/support/sway_session.h"
#include "support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/support/artifacts.h"
#include "support/wait.h"
#include "wayland/support/session_user.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int swayVersion() {
    // Asked once per test process and then kept. 1.7 becomes 107 and 1.10 becomes 110, so versions
    // compare as plain numbers, which they would not as decimal fractions.
    static const int version = [] {
        const e2e::CommandResult result = e2e::run({"sway", "--version"}, Environment());
        int major = 0;
        int minor = 0;
        if (std::sscanf(result.output.c_str(), "sway version %d.%d", &major, &minor) != 2) return 0;
        return major * 100 + minor;
    }();
    return version;
}

namespace {

constexpr int kLayoutWidth = 2 * kOutputWidth;

}  // namespace

// Throws when a step fails. The destructor does not run then, so the root folder stays and the
// sway log named in the messages can still be read.
SwaySession::SwaySession(SwayOptions options) {
    root_ = makeSessionRoot("quorel-sway");
    runtime_ = root_ + "/run";
    home_ = root_ + "/home";
    fs::create_directory(runtime_);
    // The runtime folder must be open to its owner alone, as XDG_RUNTIME_DIR demands; it is handed
    // to the session's user further down.
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::create_directory(home_);
    fs::create_directory(root_ + "/shots");
    quorel_ = copyProgram(QUOREL_BINARY, root_);
    otherWindow_ = copyExecutable(QUOREL_OTHER_WINDOW, root_);
    pointerTool_ = copyExecutable(QUOREL_VIRTUAL_POINTER, root_);
    {
        // The block around this stream closes the file, and so writes it out, before sway is
        // started to read it.
        std::ofstream config(root_ + "/sway.conf");
        // No title bars and no focus that follows the pointer: what the
        // pictures show changes only where the program draws. XWayland
        // stays on, as sway ships.
        // A background of one colour that is not the strip's black: sway
        // 1.10 draws none of its own, so an output without windows would
        // be as black as the strip.
        config << "default_border none\n"
                  "focus_follows_mouse no\n"
                  "output * bg #3a6ea5 solid_color\n"
                  "output HEADLESS-1 mode 1024x768 position 0 0\n"
                  "output HEADLESS-2 mode 1024x768 position 1024 0\n";
        // The last word on XWayland is the one sway keeps.
        if (options.xwayland) config << "xwayland enable\n";
    }
    for (const char* fifo : {"/pointer.in", "/pointer.out"}) {
        // Open to the owner only, so the FIFOs have to be given to the session's user before the
        // pointer tool can open them.
        if (::mkfifo((root_ + fifo).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    giveToSessionUser(runtime_);
    giveToSessionUser(home_);
    giveToSessionUser(root_ + "/shots");
    giveToSessionUser(root_ + "/pointer.in");
    giveToSessionUser(root_ + "/pointer.out");

    log_ = root_ + "/sway.log";
    // The variables of a desktop the tests may have been started from are removed, so that sway
    // does not attach to it. The rest makes sway run without a screen, input devices or a graphics
    // card: pixman draws in software, and the two headless outputs are the ones the configuration
    // places.
    Environment environment;
    environment.unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .unset("SWAYSOCK")
        .unset("XDG_CONFIG_HOME")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("HOME", home_)
        .set("WLR_BACKENDS", "headless")
        .set("WLR_LIBINPUT_NO_DEVICES", "1")
        .set("WLR_RENDERER", "pixman")
        .set("WLR_HEADLESS_OUTPUTS", "2");
    // The -d matters: the waits below and layerSurfaces() look for lines that sway writes to its
    // debug log.
    sway_ = std::make_unique<Child>(e2e::ChildOptions{
        asSessionUser({"sway", "-d", "-c", root_ + "/sway.conf"}), environment, log_, root_, -1});
    const bool up = test::waitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(runtime_)) {
                const std::string name = entry.path().filename().string();
                // The folder also gets a lock file whose name begins the same way, so only a real
                // socket is taken.
                if (name.rfind("wayland-", 0) == 0 && entry.is_socket()) {
                    socket_ = name;
                    return true;
                }
            }
            // Ends the wait early when sway has died. The wait then counts as a success, which is
            // why the socket's name is checked as well below.
            return !sway_->running();
        },
        10s);
    if (!up || socket_.empty()) throw std::runtime_error("sway did not start; see " + log_);

    // Headless sway has no keyboard: a virtual one kept for the whole
    // session, so that the seat keeps its keyboard between wtype runs (a
    // keyboard that comes with a key loses that key's press to the client).
    keyboard_ = std::make_unique<Child>(e2e::ChildOptions{
        asSessionUser({"wtype", "-s", "86400000"}), clientEnvironment(), {}, root_, -1});
    // The tool is told the size of the whole layout, 2048 x 768, so x from 1024 on lies on the
    // second output.
    pointer_ = std::make_unique<Child>(e2e::ChildOptions{
        asSessionUser({pointerTool_, root_ + "/pointer.in", root_ + "/pointer.out",
                       std::to_string(kLayoutWidth), std::to_string(kOutputHeight)}),
        clientEnvironment(), root_ + "/pointer.log", root_, -1});
    test::waitFor(
        [&] {
            // A non-blocking open of a FIFO for writing fails until someone has it open for
            // reading. Success therefore shows that the tool is up, and a tool that never starts
            // cannot hang the test. The descriptor is set back to blocking afterwards.
            pointerInput_ = ::open((root_ + "/pointer.in").c_str(), O_WRONLY | O_NONBLOCK);
            return pointerInput_ >= 0 || !pointer_->running();
        },
        10s);
    if (pointerInput_ < 0) throw std::runtime_error("the virtual pointer did not start");
    ::fcntl(pointerInput_, F_SETFL, 0);
    // Opening for reading succeeds at once even without a writer. This descriptor stays
    // non-blocking, as askTool needs it.
    pointerOutput_ = ::open((root_ + "/pointer.out").c_str(), O_RDONLY | O_NONBLOCK);
    // A started tool is not yet a device of the seat. Input sent before sway has logged both
    // devices could be lost.
    const bool devices = test::waitFor(
        [&] {
            const std::string log = test::readFile(log_);
            return log.find("adding virtual keyboard") != std::string::npos &&
                   log.find("adding virtual pointer") != std::string::npos;
        },
        10s);
    if (!devices) throw std::runtime_error("sway got no virtual keyboard and pointer");
    // sway starts on the output it made first, HEADLESS-2 under sway 1.10:
    // the session starts on the first output, where a client's first
    // window opens then.
    const auto focusFirst = [&] { return swaymsg({"focus", "output", "HEADLESS-1"}).ok(); };
    // Tried again until it succeeds, since sway may not take commands yet when its Wayland socket
    // is already there.
    const bool first = test::waitFor(focusFirst, 10s, 100ms);
    if (!first) throw std::runtime_error("sway did not focus HEADLESS-1; see " + log_);
}

// The input clients go before the compositor they are connected to, and the folder with its
// sockets and logs goes last. The error code keeps a failed removal from throwing out of the
// destructor.
SwaySession::~SwaySession() {
    if (pointerInput_ >= 0) ::close(pointerInput_);
    if (pointerOutput_ >= 0) ::close(pointerOutput_);
    pointer_.reset();
    keyboard_.reset();
    sway_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// Usable only once the socket's name is known, so the constructor calls it after that wait. The
// platform and bus variables are removed so that the shell the tests run in does not decide how a
// client starts.
Environment SwaySession::clientEnvironment(const std::string& home) const {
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

Child SwaySession::startClient(const std::vector<std::string>& argv, const std::string& home,
                               const std::string& log) {
    // The Child belongs to the caller; the session keeps no hold on it and does not end it in its
    // destructor.
    return Child(e2e::ChildOptions{asSessionUser(argv), clientEnvironment(home), log,
                                   home.empty() ? home_ : home, -1});
}

e2e::CommandResult SwaySession::runClient(const std::vector<std::string>& argv,
                                          const std::string& home) {
    return e2e::run(asSessionUser(argv), clientEnvironment(home), 10s);
}

std::string SwaySession::makeUserFolder(const std::string& name) {
    const std::string folder = root_ + "/" + name;
    // An existing folder is no error here: the same name asked for twice gives the same folder
    // with what it already holds.
    fs::create_directories(folder);
    giveToSessionUser(folder);
    return folder;
}

void SwaySession::giveToUser(const std::string& path) { giveToSessionUser(path); }

e2e::CommandResult SwaySession::swaymsg(const std::vector<std::string>& words) {
    std::string ipc;
    // The name of sway's command socket holds numbers that are not known beforehand, so it is
    // found by its beginning.
    for (const auto& entry : fs::directory_iterator(runtime_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sway-ipc.", 0) == 0) ipc = entry.path().string();
    }
    std::vector<std::string> argv = {"swaymsg", "-s", ipc};
    argv.insert(argv.end(), words.begin(), words.end());
    return runClient(argv);
}

// Clients end first, as in the destructor. The log and the folder stay, so the log can still be
// read, but the input methods need the tools ended here and are not for use afterwards.
void SwaySession::stopCompositor() {
    pointer_.reset();
    keyboard_.reset();
    sway_->stop();
}

void SwaySession::command(const std::string& line) { askTool(pointerInput_, pointerOutput_, line); }

void SwaySession::movePointer(int x, int y) {
    command("move " + std::to_string(x) + " " + std::to_string(y));
}

void SwaySession::click(int x, int y, const std::string& button) {
    // Each command waits for the tool's answer, so the press is not sent before the move has been
    // answered.
    movePointer(x, y);
    command("press " + button);
    // A person's click: the button stays down for a moment.
    std::this_thread::sleep_for(60ms);
    command("release " + button);
}

void SwaySession::press(const std::string& button) { command("press " + button); }

void SwaySession::release(const std::string& button) { command("release " + button); }

void SwaySession::key(const std::string& keysym) {
    const e2e::CommandResult result = runClient({"wtype", "-k", keysym});
    if (!result.ok()) throw std::runtime_error("wtype -k " + keysym + ": " + result.errors);
}

void SwaySession::type(const std::string& text) {
    const e2e::CommandResult result = runClient({"wtype", text});
    if (!result.ok()) throw std::runtime_error("wtype " + text + ": " + result.errors);
}

// Reads the whole log each time and gives the surfaces in the order they were made, including
// those that are gone by now.
std::vector<LoggedLayerSurface> SwaySession::layerSurfaces() const {
    std::vector<LoggedLayerSurface> surfaces;
    std::istringstream log(test::readFile(log_));
    std::string line;
    const std::string marker = "new layer surface: namespace ";
    while (std::getline(log, line)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        LoggedLayerSurface surface;
        char name[256] = "";
        // Read unsigned and cast back below: 4294967295 in the log is a margin of -1.
        unsigned margins[4] = {};
        // All nine values must be there. A line that breaks off before the last margin gives fewer
        // and is skipped; a later call reads it when it is complete. The width 255 leaves room for
        // the closing zero in name.
        if (std::sscanf(line.c_str() + line.find("namespace ", at),
                        "namespace %255s layer %d anchor %u size %dx%d margin %u,%u,%u,%u", name,
                        &surface.layer, &surface.anchor, &surface.width, &surface.height,
                        &margins[0], &margins[1], &margins[2], &margins[3]) != 9)
            continue;
        surface.nameSpace = name;
        // sway prints the margins as unsigned numbers.
        surface.marginTop = static_cast<int>(margins[0]);
        surface.marginRight = static_cast<int>(margins[1]);
        surface.marginBottom = static_cast<int>(margins[2]);
        surface.marginLeft = static_cast<int>(margins[3]);
        surfaces.push_back(surface);
    }
    return surfaces;
}

bool SwaySession::waitForLayerSurfaces(const std::string& nameSpace, std::size_t count,
                                       std::chrono::milliseconds bound) const {
    return test::waitFor(
        [&] {
            // Counts surfaces ever made, not those on screen. To wait for one more after two have
            // been made, ask for three, even if the first two were destroyed.
            std::size_t found = 0;
            for (const LoggedLayerSurface& surface : layerSurfaces())
                if (surface.nameSpace == nameSpace) ++found;
            return found >= count;
        },
        bound, 20ms);
}

std::optional<QImage> SwaySession::screenshot(const std::string& name) {
    const std::string file = root_ + "/shots/shot.png";
    std::error_code ignored;
    // Removed first, so that a picture from an earlier call cannot be taken for the new one.
    fs::remove(file, ignored);
    if (!runClient({"grim", file}).ok()) return std::nullopt;
    // The picture is loaded into memory here, so the next call may replace the file.
    QImage image(QString::fromStdString(file));
    if (image.isNull()) return std::nullopt;
    if (!name.empty()) e2e::keepArtifact(file, name + ".png");
    return image;
}

void SwaySession::keepLog(const std::string& name) const { e2e::keepArtifact(log_, name); }

}  // namespace quorel::wayland_test
