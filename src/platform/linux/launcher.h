#pragma once
// Starting a command line as a program of its own, detached from the
// launcher, with the result codes of the old launch API.
//
// A line is read by the word rules (platform/command_words.h). A line without
// shell syntax is split into words and executed directly, its program looked
// up on PATH when the name holds no '/'; a line with shell syntax runs
// through /bin/sh -c. A relative program path with a folder (tools/run) is
// taken from the home folder. The program gets its own session, /dev/null as
// standard input, the launcher's standard output and error and no other
// descriptor, the launcher's current directory as its start folder, the
// launcher's environment with PWD naming that folder, default signal
// dispositions and an empty signal mask. It is never the launcher's
// child (a short-lived intermediate process is reaped at once), so it leaves
// no zombie and keeps running when the launcher ends.

#include <string>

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

// Starts the line; returns kLaunchStarted once the program's image is running
// (for a shell line: once the shell is), else one of the codes above. An
// empty or all-blank line is not started (kLaunchFileNotFound), nor is a line
// holding a NUL byte, an unbalanced quote or a trailing lone backslash, or
// whose program's name would need a command run to be read (kLaunchBadFormat).
int launchDetached(const std::string& commandLine);

// What a result of 31 or less means, for the session's log: "not found"...
const char* launchFailureReason(int result);

// The launch result for an errno of execve(2) or of the program's look-up.
int launchCodeForErrno(int errnoValue);

}  // namespace quorel::os
