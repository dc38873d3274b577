#pragma once
// Another program on the screen, for activation and stacking: a small X
// client (xmessage) with a title of its own, its window mapped and managed.

#include <string>

#include "e2e/support/process.h"
#include "e2e/support/windows.h"
#include "e2e/support/x_session.h"

namespace quorel::e2e {

class OtherProgram {
public:
    // Starts it and waits until its window is shown and the window manager
    // has made it the active window, as it does with a new window; throws
    // std::runtime_error when that does not happen within 10 s.
    explicit OtherProgram(const XSession& x, const std::string& title = "Other program");
    WindowId window() const { return window_; }
    Child& process() { return process_; }

private:
    Child process_;
    WindowId window_ = 0;
};

}  // namespace quorel::e2e
