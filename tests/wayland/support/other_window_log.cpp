/*
 * Answers questions about the other program's window from its log, read afresh at each call.
 */
#include "wayland/support/other_window_log.h"

#include "support/files.h"

namespace quorel::wayland_test {

bool otherWindowLogged(const std::string& path, const std::string& line) {
    // The newline keeps "key 1" from matching "key 12".
    return test::readFile(path).find(line + "\n") != std::string::npos;
}

bool otherWindowHasKeyboard(const std::string& path) {
    const std::string log = test::readFile(path);
    const size_t in = log.rfind("focus in\n");
    const size_t out = log.rfind("focus out\n");
    // A log without "focus in" means no keyboard.
    return in != std::string::npos && (out == std::string::npos || in > out);
}

}  // namespace quorel::wayland_test
