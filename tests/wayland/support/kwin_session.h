#pragma once
// A KWin for the Wayland tests: kwin_wayland --virtual (outputs of
// 1024 x 768 side by side, one unless asked), run as an unprivileged user
// with its own private runtime folder, keys given through KWin's fake-input
// protocol (tools/fake_input.c).
//
// KWin cannot be executed as Debian installs it here (its file capability
// lies outside this container's bounding set): a copy of the binary, named
// kwin_wayland still, runs. Its seat offers clients a pointer, a keyboard
// and touch (measured with KWin 5.27: capabilities 7 once the fake input is
// authenticated), and fake-input pointer motion and buttons reach the
// program's surfaces; it has no log of layer surfaces and no screen
// capture: the tests read back what the program ran.

#include <memory>
#include <string>
#include <vector>

#include "e2e/support/process.h"

namespace quorel::wayland_test {

// The program's Wayland traffic as WAYLAND_DEBUG=client writes it into its
// log, each object named interface@id (libwayland 1.23 and later write
// interface#id; Debian 12 has 1.21).
std::string readKwinTraffic(const std::string& log);

// The first protocol error in that traffic, as the line that tells it: the
// compositor's error event, libwayland's word on it, or Qt's report of a
// fatal error on its connection (after which it ends the program). Empty
// when there is none.
std::string protocolErrorIn(const std::string& traffic);

class KwinSession {
public:
    explicit KwinSession(int outputs = 1);
    ~KwinSession();
    KwinSession(const KwinSession&) = delete;
    KwinSession& operator=(const KwinSession&) = delete;

    e2e::Environment clientEnvironment(const std::string& home) const;
    e2e::Child startClient(const std::vector<std::string>& argv, const std::string& home,
                           const std::string& log);
    e2e::CommandResult runClient(const std::vector<std::string>& argv, const std::string& home);
    // Ends a program of the session as a user does, `quorel --quit`, and
    // waits for it; then neither the answer, nor the way it ended, nor a
    // protocol error in its traffic in `log` (any time in its life, the
    // end included) may be amiss: each is a failure of the test that runs.
    void quitAndCheck(e2e::Child& program, const std::string& home, const std::string& log);
    const std::string& quorelBinary() const { return quorel_; }
    const std::string& otherWindowBinary() const { return otherWindow_; }
    std::string makeUserFolder(const std::string& name);
    void giveToUser(const std::string& path);
    // A key pressed and released: a Linux input event code (KEY_ENTER 28).
    void key(unsigned code);
    // A key held down, and let go (Shift while the mouse drags).
    void keyDown(unsigned code);
    void keyUp(unsigned code);
    // A click at x, y of the desktop: left, middle or right.
    void click(int x, int y, const std::string& button);
    void movePointer(int x, int y);
    void press(const std::string& button);
    void release(const std::string& button);
    const std::string& runtimeFolder() const { return runtime_; }

private:
    std::string root_;
    std::string runtime_;
    std::string quorel_;
    std::string otherWindow_;
    std::unique_ptr<e2e::Child> kwin_;
    std::unique_ptr<e2e::Child> input_;
    int inputCommands_ = -1;
    int inputAnswers_ = -1;
};

}  // namespace quorel::wayland_test
