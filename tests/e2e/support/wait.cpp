#include "e2e/support/wait.h"

#include <thread>

namespace quorel::e2e {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);  // the pace of polling, not a wait for an event
    }
    return condition();
}

}  // namespace quorel::e2e
