// The entry point of quorel-gio.so (gio_module.h).
#include "platform/gio/application_search.h"
#include "platform/gio/desktop_role_lookup.h"
#include "platform/gio/gio_module.h"

// Hands out one static table, valid while the module stays loaded. C linkage keeps the name
// unmangled, so that dlsym finds it by the text in kModuleEntry.
extern "C" __attribute__((visibility("default"))) const quorel::gio::ModuleFunctions*
quorel_gio_module_functions() {
    static const quorel::gio::ModuleFunctions functions{
        &quorel::gio::findRoleCommands, &quorel::gio::refreshInstalledApplications,
        &quorel::gio::searchInstalledApplications, &quorel::gio::watchInstalledApplications};
    return &functions;
}
