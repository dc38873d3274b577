// quorel: the command line's front. `--menu N` and `--quit` are sent to the
// running instance from here, without the toolkit (app/instance_client.h);
// every other command line is the resident program's, a library of its own
// loaded into this same process (app/main.cpp), so that the program's file
// stays this one (the start-up entry names it) and a start loads the toolkit
// only when it is needed.
#include <dlfcn.h>

#include <cstdio>

#include "app/instance_client.h"

namespace {

// Found beside the program in the build and in the program's library folder
// once installed (the RUNPATH the build gives this file).
constexpr const char* kResidentLibrary = "libquorel-resident.so";
constexpr const char* kResidentEntry = "quorel_resident_main";

int runResident(int argc, char** argv) {
    void* library = ::dlopen(kResidentLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "quorel: %s\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, kResidentEntry));
    if (entry == nullptr) {
        std::fprintf(stderr, "quorel: %s\n", ::dlerror());
        return 1;
    }
    return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto request = quorel::clientRequest(argc, argv))
        return quorel::askInstance(*request);
    return runResident(argc, argv);
}
