#pragma once
// Another program that records the keys it receives: xev's window, with a
// title of its own, mapped, managed and made active before the test goes on.
//
//   Typist typist(x);                 // shown and active
//   ... the launcher takes the keyboard and gives it up ...
//   typeText(x, "ls");
//   waitFor([&] { return typist.typed() == "ls"; });

#include <string>

#include "e2e/support/process.h"
#include "e2e/support/windows.h"
#include "e2e/support/x_session.h"
#include "support/temp_dir.h"

namespace quorel::e2e {

class Typist {
public:
    // Throws std::runtime_error when the window is not shown and active within 10 s.
    explicit Typist(const XSession& x, const std::string& title = "Typist");
    WindowId window() const { return window_; }
    // The characters of the key presses the window has received so far.
    std::string typed() const;

private:
    test::TempDir scratch_;
    Child process_;
    WindowId window_ = 0;
};

}  // namespace quorel::e2e
