#pragma once
// What the clocks of a program's start share (time-to-map, time-to-surface):
// the program started in a process group of its own, the milliseconds since
// its fork, and the program ended once it has been timed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Forks and executes argv (the program's name first, null-terminated); -1
// when no process could be made.
inline pid_t startProgram(char** argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::execvp(argv[0], argv);
        std::perror("exec");
        ::_exit(127);
    }
    return child;
}

// SIGTERM to the program's process group, SIGKILL after a second.
inline void stopProgram(pid_t child) {
    ::kill(-child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        ::usleep(10000);
    }
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace bench
