/*
 * Starts an xev client and turns its log into typed text. The constructor returns only after two
 * waits, first for a viewable window and then for that window to be active and focused, since keys
 * go to the focused window. typed() parses the whole log anew on each call, so its result covers
 * the presses logged so far and can be polled.
 */
#include "e2e/support/typist.h"

#include <sstream>
#include <stdexcept>

#include "e2e/support/wait.h"
#include "support/files.h"

namespace quorel::e2e {

Typist::Typist(const XSession& x, const std::string& title)
    : process_(x.startClient(
          {"xev", "-name", title, "-geometry", "300x200+300+300", "-event", "keyboard"},
          scratch_.file("xev.log"))) {
    if (!waitFor(
            [&] {
                const auto window = findWindow(x, title, Visibility::Viewable);
                if (window) window_ = *window;
                return window.has_value();
            },
            10s))
        throw std::runtime_error("the window \"" + title + "\" did not show within 10 s");
    if (!waitFor([&] { return isActiveAndFocused(x, window_); }, 10s))
        throw std::runtime_error("the window \"" + title + "\" was not made active within 10 s");
}

// xev reports each key press as a block whose line
//     XLookupString gives 1 bytes: (6c) "l"
// names the character.
std::string Typist::typed() const {
    std::istringstream log(test::readFile(scratch_.file("xev.log")));
    std::string text;
    bool inPress = false;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("KeyPress event", 0) == 0) inPress = true;
        if (line.rfind("KeyRelease event", 0) == 0) inPress = false;
        const auto at = line.find("XLookupString gives 1 bytes: (");
        if (!inPress || at == std::string::npos) continue;
        const auto quote = line.find('"', at);
        if (quote != std::string::npos && quote + 1 < line.size()) text += line[quote + 1];
        // One press yields at most one character; a press that gives 0 bytes, such as Shift alone,
        // yields none.
        inPress = false;
    }
    return text;
}

}  // namespace quorel::e2e
