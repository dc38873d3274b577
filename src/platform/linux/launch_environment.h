#pragma once
// The environment launched programs get: the one the launcher was started
// with. What the launcher later sets for itself or for its toolkit (the
// wayland platform's settings) stays out of it.

#include <string>
#include <vector>

namespace quorel::os {

// Keeps a copy of the environment as it is now. Call first in main(),
// before anything is set.
void keepLaunchEnvironment();

// The kept copy ("NAME=value" each), or the environment as it is now when
// none was kept.
std::vector<std::string> launchEnvironment();

}  // namespace quorel::os
