#pragma once
// The window system the program shows itself on, chosen at start before the
// toolkit exists (platform/display_choice.h), and the toolkit readied for it.
//
// Calling sequence in main():
//   const DisplayChoice display = chooseDisplay();
//   if (!display.platform) ... print display.refusal, exit 1 (nothing made yet)
//   InstanceClaim claim = claimInstance();
//   std::string name = prepareToolkitFor(*display.platform, claim);  // for -platform
//   QApplication application(...);
//   std::unique_ptr<WindowSystem> windows = makeWindowSystem(*display.platform);

#include <memory>
#include <string>

#include "app/instance_start.h"
#include "platform/display_choice.h"
#include "platform/window_system.h"

namespace quorel {

// QUOREL_PLATFORM, then the session: a compositor with the layer shell, an
// X server.
DisplayChoice chooseDisplay();

// Qt's name of the platform. On Wayland, what Qt's wayland platform needs
// for the strip and the panel is set, and a compositor that goes away ends
// the program with one line on standard error, its socket removed, exit 1
// (Qt would end it at once and leave the socket behind).
std::string prepareToolkitFor(DisplayPlatform platform, const InstanceClaim& claim);

// The backend of the window system chosen; after the application object.
std::unique_ptr<WindowSystem> makeWindowSystem(DisplayPlatform platform);

}  // namespace quorel
