// time-to-surface LOG NAMESPACE PROGRAM [ARGUMENT...]
//
// Starts the program and prints the milliseconds from its fork to the next
// layer surface of the namespace that the compositor logs in LOG (sway -d
// writes "new layer surface: namespace NAMESPACE ..." as a client asks for
// one). The program is then ended (SIGTERM to its process group, SIGKILL
// after a second) and the exit status is 0; 1 when no such surface came
// within 10 s. Run it in the environment the program needs (WAYLAND_DISPLAY,
// the user): nothing of that is on the clock.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <string>

#include "start/program_clock.h"

using bench::Clock;
using bench::millisecondsSince;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: time-to-surface LOG NAMESPACE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int log = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int changes = ::inotify_init1(IN_CLOEXEC);
    if (log < 0 || changes < 0 || ::inotify_add_watch(changes, argv[1], IN_MODIFY) < 0) {
        std::perror("time-to-surface: LOG");
        return 2;
    }
    ::lseek(log, 0, SEEK_END);  // what is logged from here on counts
    const std::string wanted = std::string("new layer surface: namespace ") + argv[2] + " ";

    const Clock::time_point start = Clock::now();
    const pid_t child = bench::startProgram(argv + 3);
    if (child < 0) return 2;

    std::string text;
    double made = -1;
    while (made < 0 && millisecondsSince(start) < 10000) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(log, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        if (text.find(wanted) != std::string::npos) {
            made = millisecondsSince(start);
            break;
        }
        // Only whole lines are searched again: keep the last, unfinished one.
        if (const size_t end = text.rfind('\n'); end != std::string::npos) text.erase(0, end + 1);
        pollfd wait{changes, POLLIN, 0};
        if (::poll(&wait, 1, 50) > 0) {
            char events[4096];
            (void)!::read(changes, events, sizeof events);
        }
    }
    bench::stopProgram(child);
    if (made < 0) {
        std::fprintf(stderr, "time-to-surface: %s made no %s surface within 10 s\n", argv[3],
                     argv[2]);
        return 1;
    }
    std::printf("%.1f\n", made);
    return 0;
}
