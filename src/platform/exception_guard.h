#pragma once
// The default exception handler. Every event entry point (slot, event
// override, timer callback) runs its body through guarded(), so that no
// exception ever crosses into the Qt event loop: a failure ends the handler
// at the failing step and the user sees its message in the failure box.

#include <string>
#include <utility>

#include "platform/platform.h"

namespace quorel {

// The message as the failure box shows it: a full stop is appended when the
// last character's code is above that of the full stop (46).
std::string withFullStop(const std::string& message);

// Shows the failure in flight; call it from a catch block only.
void showCurrentException(Platform& platform) noexcept;

template <class Body>
void guarded(Platform& platform, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        showCurrentException(platform);
    }
}

}  // namespace quorel
