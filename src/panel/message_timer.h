#pragma once
// A message timer switched on and off like the VCL's: switching on a timer
// that already runs leaves its ticks as they were.

#include <QTimer>

namespace quorel {

inline void setTimerEnabled(QTimer& timer, bool enabled) {
    if (enabled && !timer.isActive()) timer.start();
    if (!enabled) timer.stop();
}

}  // namespace quorel
