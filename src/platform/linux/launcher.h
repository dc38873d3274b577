#pragma once
// Starting a command line as a program of its own, detached from the
// launcher, with the result codes of the old launch API.
//
// A line comes read by the word rules (platform/command_reading.h) and is
// started as it was read, not read again. A line without shell syntax is
// executed directly as its words, its program looked up on PATH when the
// name holds no '/'; a line with shell syntax runs through /bin/sh -c. A
// relative program path with a folder (tools/run) is taken from the home
// folder. The program gets its own session, /dev/null as standard input, the
// launcher's standard output and error and no other descriptor, its start
// folder as its current directory (entered in the program alone), the
// launcher's environment with PWD naming that folder and the launch's
// activation in place of the launcher's own (DESKTOP_STARTUP_ID,
// XDG_ACTIVATION_TOKEN), default signal
// dispositions and an empty signal mask (glibc's posix_spawn does each).
// It is the launcher's child until it ends: its exit watch (a pidfd) becomes
// readable then, and reapEnded() takes it, so it leaves no zombie; it keeps
// running when the launcher ends.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/command_reading.h"
#include "platform/descriptor.h"

namespace quorel::os {

// The result of a started program (anything above 31 means started).
inline constexpr int kLaunchStarted = 33;
// Results of a line that was not started.
inline constexpr int kLaunchOutOfResources = 0;
inline constexpr int kLaunchFileNotFound = 2;
inline constexpr int kLaunchPathNotFound = 3;
inline constexpr int kLaunchAccessDenied = 5;
inline constexpr int kLaunchBadFormat = 11;  // not a program, or a line that cannot be read
inline constexpr int kLaunchFailed = 31;

struct Launch {
    int code = kLaunchFailed;
    // Of a line not started: why, naming the program as the line names it
    // ("xclock was not found", "notes.txt cannot be run: Permission denied").
    std::string reason;
    // Of a started program: its process, and a pidfd that becomes readable
    // once it has ended (-1 when none could be opened: watchError says why).
    pid_t pid = -1;
    Descriptor exitWatch{-1};
    int watchError = 0;
};

// Starts the line; the code is kLaunchStarted once the program's image is
// running (for a shell line: once the shell is), else one of the codes
// above. An empty or all-blank line is not started (kLaunchFileNotFound),
// nor is one that cannot be read: a NUL byte, an unbalanced quote or a
// trailing lone backslash, a program's name that would need a command run
// to be read (kLaunchBadFormat, the reading's fault as the reason).
// The folder must be one a program can enter (startFolderFault).
// `activation` holds the variables that pass the user's action on ("NAME=value").
Launch launchDetached(const CommandReading& command, const std::string& startFolder,
                      const std::vector<std::string>& activation = {});

// Takes the ended program of an exit watch out of the process table: true
// once it has ended (it is then gone), false while it still runs.
bool reapEnded(const Descriptor& exitWatch);

// The launch result for an errno of posix_spawn(3) (the exec's own error).
int launchCodeForErrno(int errnoValue);

}  // namespace quorel::os
