/*
 * Runs a headless mutter with XWayland on a session bus of its own and works its X clients with
 * command-line X tools. Two things are known only once mutter is up, the display and the path of
 * the authority file, so the constructor polls for both and then for XWayland's first answer.
 * clientEnvironment() passes them on, which puts the tools and the tested programs on the same
 * display. Input goes through tool(), which throws on failure, while the window queries answer a
 * failure with an empty or false result. Windows are looked up by title to get ids, and each id is
 * then asked about separately.
 */
#include "wayland/support/mutter_session.h"
#include "support/files.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/support/artifacts.h"
#include "support/wait.h"
#include "wayland/support/session_user.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Child;
using e2e::Environment;

// Written as "x,y WxH", for example "10,20 300x200".
std::string describe(const XWindowPlace& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
           std::to_string(p.height);
}

MutterSession::MutterSession() {
    root_ = makeSessionRoot("quorel-mutter");
    runtime_ = root_ + "/run";
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::create_directory(root_ + "/home");
    log_ = root_ + "/mutter.log";
    version_ = e2e::run({"mutter", "--version"}, Environment()).output;
    // Keeps the first line only; output without a newline stays whole.
    if (const size_t end = version_.find('\n'); end != std::string::npos) version_.resize(end);

    Environment environment;
    // Nothing of the desktop the tests may be started from is passed on; dbus-run-session sets a
    // new bus address.
    environment.unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .unset("XAUTHORITY")
        .unset("DBUS_SESSION_BUS_ADDRESS")
        .unset("XDG_CONFIG_HOME")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("HOME", root_ + "/home");
    // XWayland's sockets; a fresh /tmp (a container's) lacks the folder,
    // and mutter 48 will not make it.
    if (!fs::exists("/tmp/.X11-unix")) {
        fs::create_directory("/tmp/.X11-unix");
        // Set apart from the creation because the umask would narrow it. The result is mode 1777:
        // each user may add a socket, but the sticky bit keeps users from removing one another's.
        fs::permissions("/tmp/.X11-unix", fs::perms::all | fs::perms::sticky_bit);
    }
    // The command mutter runs tells which X display its XWayland took.
    const std::string displayFile = root_ + "/display";
    // The first "--" ends the options of dbus-run-session, the second those of mutter. DISPLAY is
    // expanded by the shell that mutter starts, not here. The shell then becomes a sleep of 86400
    // s, 24 hours, so mutter's command does not end during a test. The Wayland socket has a fixed
    // name, so it need not be searched for.
    mutter_ = std::make_unique<Child>(e2e::ChildOptions{
        {"dbus-run-session", "--", "mutter", "--headless", "--wayland", "--virtual-monitor",
         std::to_string(kMutterWidth) + "x" + std::to_string(kMutterHeight), "--wayland-display",
         socket_, "--", "sh", "-c", "echo \"$DISPLAY\" > " + displayFile + "; exec sleep 86400"},
        environment,
        log_,
        root_,
        -1});
    const bool up = test::waitFor(
        [&] {
            display_ = test::readFile(displayFile);
            // echo ends the line, so ":0\n" becomes ":0". An empty DISPLAY leaves a lone newline,
            // which becomes empty here and keeps the wait going.
            if (!display_.empty() && display_.back() == '\n') display_.pop_back();
            // Searched anew in each round by its prefix, as the end of the file's name is not
            // known beforehand.
            authority_.clear();
            for (const auto& entry : fs::directory_iterator(runtime_))
                if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
                    authority_ = entry.path().string();
            // A mutter that has died ends the wait early, which is why both strings are checked
            // again below.
            return (!display_.empty() && !authority_.empty()) || !mutter_->running();
        },
        20s);
    if (!up || display_.empty() || authority_.empty())
        throw std::runtime_error("mutter did not start with XWayland (display \"" + display_ +
                                 "\"):\n" + test::readFile(log_));
    // XWayland answers once it runs.
    if (!test::waitFor([&] { return runClient({"xdotool", "getdisplaygeometry"}, {}).ok(); }, 20s))
        throw std::runtime_error("mutter's XWayland did not answer on " + display_);
}

MutterSession::~MutterSession() {
    // mutter goes before the folder that holds its runtime files and log.
    mutter_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// Meant for use after the constructor has found display_ and authority_. QT_QPA_PLATFORM and
// QUOREL_PLATFORM are removed so that no setting from outside chooses the platform for the
// program.
Environment MutterSession::clientEnvironment(const std::string& home) const {
    Environment environment;
    environment.unset("QT_QPA_PLATFORM")
        .unset("QUOREL_PLATFORM")
        .unset("XDG_CONFIG_HOME")
        .unset("XDG_DATA_HOME")
        .unset("DBUS_SESSION_BUS_ADDRESS")
        .unset("SWAYSOCK")
        .set("XDG_RUNTIME_DIR", runtime_)
        .set("WAYLAND_DISPLAY", socket_)
        .set("DISPLAY", display_)
        .set("XAUTHORITY", authority_)
        .set("HOME", home.empty() ? root_ + "/home" : home);
    return environment;
}

// Runs as the test's own user, with no change of user as on labwc; so makeFolder() has no owner to
// set.
Child MutterSession::startClient(const std::vector<std::string>& argv, const std::string& home,
                                 const std::string& log) {
    return Child(e2e::ChildOptions{argv, clientEnvironment(home), log,
                                   home.empty() ? root_ + "/home" : home, -1});
}

e2e::CommandResult MutterSession::runClient(const std::vector<std::string>& argv,
                                            const std::string& home) {
    return e2e::run(argv, clientEnvironment(home), 10s);
}

std::string MutterSession::makeFolder(const std::string& name) {
    const std::string folder = root_ + "/" + name;
    fs::create_directories(folder);
    return folder;
}

// For commands that must succeed: the exception names the whole command and its error text, so
// lost input does not show up later as a puzzling test result.
std::string MutterSession::tool(const std::vector<std::string>& argv) {
    const e2e::CommandResult result = runClient(argv, {});
    if (!result.ok()) throw std::runtime_error(e2e::joined(argv) + ": " + result.errors);
    return result.output;
}

void MutterSession::movePointer(int x, int y) {
    tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void MutterSession::click(int x, int y) {
    movePointer(x, y);
    tool({"xdotool", "mousedown", "1"});
    // A person's click: the button stays down for a moment.
    std::this_thread::sleep_for(60ms);
    tool({"xdotool", "mouseup", "1"});
}

void MutterSession::key(const std::string& keysym) { tool({"xdotool", "key", keysym}); }

void MutterSession::type(const std::string& text) {
    // The delay is in milliseconds between keystrokes.
    tool({"xdotool", "type", "--delay", "40", text});
}

// Gives nothing when xwininfo fails, as for a window closed since its id was found. A label
// missing from the output leaves its field at 0.
std::optional<XWindowPlace> MutterSession::placeOf(const std::string& id) {
    const e2e::CommandResult info = runClient({"xwininfo", "-id", id}, {});
    if (!info.ok()) return std::nullopt;
    XWindowPlace place;
    std::istringstream lines(info.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Each line is tried against all four labels. For "  Width: 300" the text after the label
        // is " 300", and stoi skips the space and gives 300.
        const auto number = [&](const std::string& label, int& into) {
            if (const size_t at = line.find(label); at != std::string::npos)
                into = std::stoi(line.substr(at + label.size()));
        };
        // The absolute corner is counted from the screen's origin; xwininfo also prints a relative
        // one, which the full label keeps out.
        number("Absolute upper-left X:", place.x);
        number("Absolute upper-left Y:", place.y);
        number("Width:", place.width);
        number("Height:", place.height);
    }
    return place;
}

bool MutterSession::activate(const std::string& title) {
    // mutter 48 draws each frame as a window of its own with the client's
    // title: the client is the one with WM_STATE.
    for (const std::string& id : windowIdsTitled(title)) {
        // xprop prints "WM_STATE(WM_STATE)" only when the property is set; for a frame the name
        // comes without the type, and the loop goes on.
        const e2e::CommandResult state = runClient({"xprop", "-id", id, "WM_STATE"}, {});
        if (state.output.find("WM_STATE(WM_STATE)") == std::string::npos) continue;
        // The first client found decides the answer, even if others share the title. --sync waits
        // until the window is active.
        return runClient({"xdotool", "windowactivate", "--sync", id}, {}).ok();
    }
    return false;
}

std::vector<std::string> MutterSession::windowIdsTitled(const std::string& title) {
    std::vector<std::string> found;
    // The anchors keep out longer titles: "Menu" does not find "Menu 2". A search that finds
    // nothing prints no ids, so the list is empty.
    std::istringstream ids(
        runClient({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, {}).output);
    std::string id;
    while (std::getline(ids, id))
        if (!id.empty()) found.push_back(id);
    return found;
}

std::vector<XWindowPlace> MutterSession::windowsTitled(const std::string& title) {
    std::vector<XWindowPlace> places;
    // A window that closes between search and query is left out, so there may be fewer places than
    // ids. Where frames are windows too, one program's window can give two places.
    for (const std::string& id : windowIdsTitled(title))
        if (const auto place = placeOf(id)) places.push_back(*place);
    return places;
}

std::string MutterSession::focusedWindowId() {
    const e2e::CommandResult found = runClient({"xdotool", "getwindowfocus"}, {});
    if (!found.ok()) return {};
    // Without the newline the id can be compared with those from windowIdsTitled().
    std::string id = found.output;
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

std::string MutterSession::quorelBinary() { return QUOREL_BINARY; }

std::string MutterSession::otherWindowBinary() { return QUOREL_OTHER_WINDOW; }

void MutterSession::keepLog(const std::string& name) const { e2e::keepArtifact(log_, name); }

}  // namespace quorel::wayland_test
