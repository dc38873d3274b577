#pragma once
// A headless labwc for the Wayland tests: one output of 1280 x 720, run as
// an unprivileged user with its own private runtime folder, XWayland on as
// labwc ships; input from a virtual pointer (tools/virtual_pointer.c) and
// wtype, as on sway; read back from grim's pictures and from the program's
// own Wayland traffic (labwc logs no layer surfaces). The other program's
// window is maximised and undecorated, so that a picture changes only where
// Quorel draws.
//
// labwc comes with Debian 13 and later only: LabwcSession::available()
// tells whether it is installed.

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"

namespace quorel::wayland_test {

inline constexpr int kLabwcWidth = 1280;
inline constexpr int kLabwcHeight = 720;

class LabwcSession {
public:
    static bool available();

    LabwcSession();
    ~LabwcSession();
    LabwcSession(const LabwcSession&) = delete;
    LabwcSession& operator=(const LabwcSession&) = delete;

    e2e::Environment clientEnvironment(const std::string& home = {}) const;
    e2e::Child startClient(const std::vector<std::string>& argv, const std::string& home = {},
                           const std::string& log = {});
    e2e::CommandResult runClient(const std::vector<std::string>& argv,
                                 const std::string& home = {});
    const std::string& quorelBinary() const { return quorel_; }
    const std::string& otherWindowBinary() const { return otherWindow_; }
    std::string makeUserFolder(const std::string& name);
    void giveToUser(const std::string& path);

    void movePointer(int x, int y);
    void click(int x, int y, const std::string& button);
    void key(const std::string& keysym);  // wtype -k
    void type(const std::string& text);   // wtype

    // The output; kept as the artefact <name>.png when named.
    std::optional<QImage> screenshot(const std::string& name = {});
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
    std::unique_ptr<e2e::Child> labwc_;
    std::unique_ptr<e2e::Child> keyboard_;
    std::unique_ptr<e2e::Child> pointer_;
    int pointerInput_ = -1;
    int pointerOutput_ = -1;
};

// The real program on a LabwcSession, as QuorelOnSway is on sway: a fresh
// HOME with the menu file given, its Wayland traffic in its log, ended with
// `quorel --quit` at the end, and the test failing on any protocol fault in
// that traffic.
class QuorelOnLabwc {
public:
    QuorelOnLabwc(LabwcSession& labwc, const std::string& quorelIni);
    ~QuorelOnLabwc();
    QuorelOnLabwc(const QuorelOnLabwc&) = delete;
    QuorelOnLabwc& operator=(const QuorelOnLabwc&) = delete;

    const std::string& home() const { return home_; }
    std::string configFile(const std::string& name) const;
    std::string log() const;      // its own messages
    std::string traffic() const;  // the whole log, traffic included
    e2e::CommandResult menuCommand(int menu);

private:
    LabwcSession& labwc_;
    std::string home_;
    std::string log_;
    std::unique_ptr<e2e::Child> process_;
};

}  // namespace quorel::wayland_test
