#pragma once
// Waiting for something a test can observe, with a bound, never a fixed sleep.

#include <chrono>
#include <thread>
#include <utility>

namespace quorel::test {

using namespace std::chrono_literals;

// Asks the condition at the given pace until it holds (true) or the bound
// has passed (false); it is asked once more at the bound.
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds bound = 10s,
             std::chrono::microseconds pace = 10ms) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(pace);  // the pace of polling, not a wait for an event
    }
    return std::forward<Condition>(condition)();
}

}  // namespace quorel::test
