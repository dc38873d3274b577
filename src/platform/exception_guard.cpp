#include "platform/exception_guard.h"

#include <cstdio>

namespace quorel {

std::string withFullStop(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

void showCurrentException(Platform& platform) noexcept {
    std::string message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown failure";
    }
    try {
        platform.showFailure(withFullStop(message));
    } catch (...) {
        // The box itself failed: the log is the last place left to tell.
        std::fprintf(stderr, "quorel: %s\n", message.c_str());
    }
}

}  // namespace quorel
