/*
 * Looks for a shared library in three folders in turn, opens it and takes a table of function
 * pointers from the function named by kModuleEntry. The outcome, either the table or the collected
 * error text, is kept in one static object that later calls read.
 */
#include "platform/gio/gio_module.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/failure.h"
#include "platform/linux/program_path.h"

namespace quorel::gio {

namespace {

struct Loaded {
    const ModuleFunctions* functions = nullptr;
    std::string error;
};

Loaded load() {
    const std::string program = os::programPath();
    const std::string folder = program.substr(0, program.rfind('/'));
    // A build keeps the module beside the program, or beside the folder of
    // a test; an installation in its library folder.
    const std::string places[] = {folder + "/quorel-modules", folder + "/../quorel-modules",
                                  folder + "/../" QUOREL_LIBDIR "/quorel"};
    Loaded loaded;
    for (const std::string& place : places) {
        const std::string path = place + "/quorel-gio.so";
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            // dlerror() reports the latest failure and then clears it, so it is read right after
            // the call that failed. Failures at several places end up in one text, joined by "; ".
            loaded.error += (loaded.error.empty() ? "" : "; ") + std::string(::dlerror());
            continue;
        }
        using Entry = const ModuleFunctions* (*)();
        if (auto entry = reinterpret_cast<Entry>(::dlsym(module, kModuleEntry))) {
            // The handle stays open, since the table and the code it points to live in the module.
            loaded.functions = entry();
            return loaded;
        }
        loaded.error += (loaded.error.empty() ? "" : "; ") + std::string(::dlerror());
    }
    return loaded;
}

}  // namespace

const ModuleFunctions& loadedModule() {
    static std::once_flag once;
    static Loaded loaded;
    // Load errors are returned, not thrown, so call_once counts a failed search as done: later
    // calls throw the same Failure without searching again.
    std::call_once(once, [] { loaded = load(); });
    if (loaded.functions == nullptr)
        throw Failure("The desktop's applications cannot be read: " + loaded.error);
    return *loaded.functions;
}

}  // namespace quorel::gio
