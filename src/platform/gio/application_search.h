#pragma once
// The installed applications that match what the user typed, for the list
// under the "Command:" field. Safe to call from any thread; it reads desktop
// entries, so it belongs off the thread that draws.

#include <string>
#include <vector>

#include "platform/gio/desktop_application.h"

namespace quorel::gio {

// The applications the menus show whose name, generic name, keywords or
// program match every word typed (GIO's search, in the user's language),
// best first, each once, with its command line as a user would type it. An
// entry that cannot be run as written (no Exec, one that does not read, a
// terminal program without a terminal) is not among them.
std::vector<DesktopApplication> searchApplications(const std::string& typed);

}  // namespace quorel::gio
