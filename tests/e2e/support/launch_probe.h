#pragma once
// What the program's launches leave behind, read from the processes
// themselves: a probe command that records, from inside the launched
// process, the descriptors it was given and its session; and readings of
// /proc for the launcher (its children, descriptors and memory).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quorel::e2e {

// A command line (with shell syntax, so the program runs it through
// /bin/sh -c) that writes <folder>/probe.<pid>: the descriptors 0 to 1023
// open in the launched shell, tested with stat alone so that the probe opens
// none of its own while it looks, the shell's /proc stat line and what its
// standard input is. The file
// appears whole (written beside it, then renamed). With holdUntil given, the
// process keeps running afterwards until that file exists.
std::string probeCommand(const std::string& folder, const std::string& holdUntil = {});

struct ProbeRecord {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    std::vector<int> descriptors;
    std::string standardInput;  // the target of descriptor 0: "/dev/null"
};

// The record in a probe file, nothing while it is missing or incomplete.
std::optional<ProbeRecord> readProbe(const std::string& path);
// The probe files in the folder ("probe.<pid>", finished ones only).
std::vector<std::string> probeFiles(const std::string& folder);

// The state letter of a process ('R', 'S', 'Z' ...), nothing when it is gone.
std::optional<char> processState(pid_t pid);
// The processes whose parent is `parent`, and those of them that are zombies.
std::vector<pid_t> childrenOf(pid_t parent);
std::vector<pid_t> zombieChildrenOf(pid_t parent);
// The number of descriptors the process holds, -1 when it cannot be read.
int descriptorCount(pid_t pid);
// A field of /proc/<pid>/status in KiB ("VmRSS", "RssAnon"), nothing when missing.
std::optional<long> statusKiB(pid_t pid, const std::string& field);

}  // namespace quorel::e2e
