#pragma once
// A headless sway for the Wayland tests: two outputs side by side,
// XWayland on as sway ships, run as an unprivileged user (sway refuses
// root) with its own private runtime folder; input from a virtual pointer
// (tools/virtual_pointer.c) and wtype, read back from sway's debug log
// (each layer surface's namespace, layer, anchor, size and margins) and
// from grim's pictures of the outputs.
//
//   SwaySession sway;                              // HEADLESS-1 at 0,0, HEADLESS-2 at 1024,0
//   auto other = sway.startClient({otherWindow});  // another program's window, focused
//   auto quorel = sway.startClient({sway.quorelBinary()}, home);
//   sway.waitForLayerSurfaces("quorel-strip", 2);
//   sway.click(1500, 0, "left");                   // at a human pace
//   sway.key("Escape");
//   QImage shot = sway.screenshot("after-click");  // also kept as an artefact

#include <QImage>
#include <QRect>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"

namespace quorel::wayland_test {

using e2e::Child;
using e2e::Environment;

inline constexpr int kOutputWidth = 1024;
inline constexpr int kOutputHeight = 768;

// One layer surface as sway logs it when it is made.
struct LoggedLayerSurface {
    std::string nameSpace;
    int layer = -1;
    unsigned anchor = 0;
    int width = 0;
    int height = 0;
    int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
};

// sway's version as `sway --version` gives it (1.7 on Debian 12, 1.10 on 13),
// as major * 100 + minor; 0 when it cannot be read.
int swayVersion();

struct SwayOptions {
    // XWayland as sway ships it: started at the first X client, its DISPLAY
    // given to every program sway starts (exec, key bindings) beside
    // WAYLAND_DISPLAY.
    bool xwayland = false;
};

class SwaySession {
public:
    explicit SwaySession(SwayOptions options = {});
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // The environment of a client: the compositor's socket, the user's
    // runtime folder, `home` as HOME (the session's own when empty), no X.
    Environment clientEnvironment(const std::string& home = {}) const;
    // Starts a client as the session's user; its output goes to `log`.
    Child startClient(const std::vector<std::string>& argv, const std::string& home = {},
                      const std::string& log = {});
    // Runs a client to its end.
    e2e::CommandResult runClient(const std::vector<std::string>& argv,
                                 const std::string& home = {});

    // A copy of the program and of the tools the session's user may run.
    const std::string& quorelBinary() const { return quorel_; }
    const std::string& otherWindowBinary() const { return otherWindow_; }
    // A fresh folder the session's user owns (a HOME for the program).
    std::string makeUserFolder(const std::string& name);
    // Makes a file or folder (with what it holds) the session's user's.
    void giveToUser(const std::string& path);

    // --- input ---
    void movePointer(int x, int y);
    void click(int x, int y, const std::string& button);  // left, middle, right
    void press(const std::string& button);
    void release(const std::string& button);
    void key(const std::string& keysym);  // wtype -k
    void type(const std::string& text);   // wtype

    // --- the compositor ---
    // swaymsg with the words given, as the session's user (create_output,
    // output HEADLESS-2 disable).
    e2e::CommandResult swaymsg(const std::vector<std::string>& words);
    // Ends the compositor, as when the user's session ends under a program.
    void stopCompositor();
    const std::string& runtimeFolder() const { return runtime_; }
    const std::string& socketName() const { return socket_; }

    // --- reading back ---
    std::vector<LoggedLayerSurface> layerSurfaces() const;
    bool waitForLayerSurfaces(const std::string& nameSpace, std::size_t count,
                              std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
    // The whole desktop (2048 x 768); kept as the artefact <name>.png when named.
    std::optional<QImage> screenshot(const std::string& name = {});
    const std::string& logPath() const { return log_; }
    // Copies the compositor's log to the artefacts (on failure).
    void keepLog(const std::string& name) const;

private:
    void command(const std::string& line);
    std::string root_;
    std::string runtime_;
    std::string home_;
    std::string log_;
    std::string quorel_;
    std::string otherWindow_;
    std::string pointerTool_;
    std::string socket_;
    std::unique_ptr<Child> sway_;
    std::unique_ptr<Child> keyboard_;
    std::unique_ptr<Child> pointer_;
    int pointerInput_ = -1;
    int pointerOutput_ = -1;
};

}  // namespace quorel::wayland_test
