#pragma once
// Which monitor a place on the desktop belongs to.

#include <vector>

#include "platform/platform.h"

namespace quorel {

// The monitor holding the point; the primary one (the first) when none does.
// `screens` must not be empty.
ScreenArea screenAt(const std::vector<ScreenArea>& screens, int x, int y);

}  // namespace quorel
