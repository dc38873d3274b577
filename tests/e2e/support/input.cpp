#include "e2e/support/input.h"

#include <stdexcept>

#include "e2e/support/wait.h"

namespace quorel::e2e {
namespace {

std::string number(Button button) { return std::to_string(static_cast<int>(button)); }

}  // namespace

// No --sync on mousemove: it waits for the pointer to move, forever when it
// is already there. The server handles the test events in order anyway.
void mouseMove(const XSession& x, int screenX, int screenY) {
    x.toolOutput({"xdotool", "mousemove", std::to_string(screenX), std::to_string(screenY)});
}

void click(const XSession& x, int screenX, int screenY, Button button,
           const std::vector<std::string>& modifiers) {
    // One xdotool run, so that nothing comes between the modifiers and the click.
    std::vector<std::string> argv = {"xdotool"};
    for (const auto& modifier : modifiers) argv.insert(argv.end(), {"keydown", modifier});
    argv.insert(argv.end(), {"mousemove", std::to_string(screenX), std::to_string(screenY), "click",
                             number(button)});
    for (const auto& modifier : modifiers) argv.insert(argv.end(), {"keyup", modifier});
    x.toolOutput(argv);
}

void press(const XSession& x, Button button) {
    x.toolOutput({"xdotool", "mousedown", number(button)});
}

void release(const XSession& x, Button button) {
    x.toolOutput({"xdotool", "mouseup", number(button)});
}

void key(const XSession& x, const std::string& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers"};
    std::string word;
    for (char c : keys + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            argv.push_back(word);
            word.clear();
        }
    }
    x.toolOutput(argv);
}

void typeText(const XSession& x, const std::string& text) {
    x.toolOutput({"xdotool", "type", "--clearmodifiers", "--delay", "20", "--", text});
}

void activate(const XSession& x, WindowId window) {
    x.toolOutput({"xdotool", "windowactivate", "--sync", hex(window)}, 10s);
    // --sync waits for the window manager's word; the client takes the focus after.
    if (!waitFor([&] { return isActiveAndFocused(x, window); }, 10s))
        throw std::runtime_error("the window " + hex(window) +
                                 " did not get the focus within 10 s");
}

void maximize(const XSession& x, WindowId window) {
    x.toolOutput({"wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz"});
}

}  // namespace quorel::e2e
