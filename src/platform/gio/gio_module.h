#pragma once
// The GIO layer as the program reaches it. Linking GIO beside Qt slows the
// program's start, whose strip is to be on the screen as soon as a bare Qt
// window would be; so the code that uses GIO is a module of its own,
// quorel-gio.so, loaded at the first need (the first menu file's writing,
// the first search under "Command:"). Free of GIO and of Qt.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/desktop_roles.h"
#include "platform/gio/desktop_application.h"

namespace quorel::gio {

// What the module does (desktop_role_lookup.h, application_search.h).
struct ModuleFunctions {
    RoleCommands (*findRoleCommands)();
    std::size_t (*refreshInstalledApplications)();
    std::vector<DesktopApplication> (*searchInstalledApplications)(const std::string& typed);
    void (*watchInstalledApplications)(void (*changed)(void* data), void* data);
};

// The name of the module's one entry point, a function returning its
// ModuleFunctions.
inline constexpr const char* kModuleEntry = "quorel_gio_module_functions";

// The module, loaded at the first call from any thread. Beside the program
// in quorel-modules/ (a build) or in <libdir>/quorel/ (an installation).
// Throws Failure with the loader's message when it cannot be loaded.
const ModuleFunctions& loadedModule();

}  // namespace quorel::gio
