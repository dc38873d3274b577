#include "e2e/support/other_program.h"

#include <stdexcept>

#include "e2e/support/wait.h"

namespace quorel::e2e {

OtherProgram::OtherProgram(const XSession& x, const std::string& title)
    : process_(x.startClient({"xmessage", "-name", "other", "-title", title, "another program"})) {
    const bool shown = waitFor(
        [&] {
            const auto window = findWindow(x, title, Visibility::Viewable);
            if (window) window_ = *window;
            return window.has_value();
        },
        10s);
    if (!shown) throw std::runtime_error("the window \"" + title + "\" did not show within 10 s");
    // The focus follows the mapping a moment later; a test that went on
    // before it would see the focus arrive in the middle of its steps.
    if (!waitFor([&] { return isActiveAndFocused(x, window_); }, 10s))
        throw std::runtime_error("the window \"" + title + "\" was not made active within 10 s");
}

}  // namespace quorel::e2e
