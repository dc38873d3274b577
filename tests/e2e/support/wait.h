#pragma once
// Waiting for something a test can observe, with a bound, never a fixed sleep.

#include <chrono>
#include <functional>

namespace quorel::e2e {

using namespace std::chrono_literals;

// Asks the condition every few milliseconds until it holds (true) or the
// bound has passed (false). The condition is asked once more at the bound.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s);

}  // namespace quorel::e2e
