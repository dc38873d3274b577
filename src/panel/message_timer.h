#pragma once
// A timer switched on and off through one flag: switching on a timer that
// already runs leaves its ticks as they were (QTimer::start would restart it).

#include <QTimer>

namespace quorel {

inline void setTimerEnabled(QTimer& timer, bool enabled) {
    if (enabled && !timer.isActive()) timer.start();
    if (!enabled) timer.stop();
}

}  // namespace quorel
