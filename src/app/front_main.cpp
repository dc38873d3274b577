// quorel: the command line's front, a small program linked statically. A
// window manager's key binding starts it at every press: `--menu N` and
// `--quit` are sent to the running instance from here, without the toolkit
// (app/instance_client.h). Every other command line is the resident
// program's (app/main.cpp), a file of its own that this one becomes by exec,
// handing it this file's path as argv[0]: the program the user starts, and
// the start-up entry names, stays this one.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/instance_client.h"
#include "platform/linux/program_path.h"

namespace {

// The resident program's places: beside the front in a build, in the
// program's library folder once installed.
std::vector<std::string> residentPlaces(const std::string& front) {
    const std::string folder = front.substr(0, front.rfind('/'));
    return {folder + "/quorel-modules/quorel", folder + "/../" QUOREL_LIBDIR "/quorel/quorel"};
}

int runResident(int argc, char** argv) {
    std::string front;
    try {
        front = quorel::os::programPath();
    } catch (const std::exception& e) {
        return quorel::reportOnStandardError(e.what(), 1);
    }
    std::vector<char*> arguments(argv, argv + argc + 1);  // with the closing null
    arguments.front() = front.data();
    std::string why;
    for (const std::string& place : residentPlaces(front)) {
        ::execv(place.c_str(), arguments.data());
        why = place + ": " + std::strerror(errno);
        if (errno != ENOENT) break;
    }
    return quorel::reportOnStandardError("cannot start the resident program: " + why, 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto request = quorel::clientRequest(argc, argv))
        return quorel::askInstance(*request);
    return runResident(argc, argv);
}
