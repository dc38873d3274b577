#pragma once
// The panel's motions take one step per frame of the screen they are seen on:
// a step faster than the screen can show it would not be seen, and the slide
// would be over before it was seen at all.

#include <algorithm>
#include <cmath>

namespace quorel {

// A frame at `refreshRate` frames per second, in whole milliseconds. A screen
// that reports no rate (0, or nonsense) counts as 60 Hz; a step is never
// shorter than 10 ms, the finest a desktop's message timers ever ticked.
inline int frameIntervalMs(double refreshRate) {
    constexpr double kDefaultRate = 60.0;
    constexpr int kShortestMs = 10;
    const double rate =
        std::isfinite(refreshRate) && refreshRate >= 1.0 ? refreshRate : kDefaultRate;
    return std::max(kShortestMs, static_cast<int>(std::lround(1000.0 / rate)));
}

}  // namespace quorel
