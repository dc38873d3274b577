/*
 * Shows how a launched process was set up and what became of it. The shell command from
 * probeCommand records its own descriptors, stat line and standard input in a file; probeFiles
 * lists the finished records and readProbe parses one. The other functions read /proc live, where
 * a process may end between two reads, so they report a vanished one as an empty result or -1.
 */
#include "e2e/support/launch_probe.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorel::e2e {
namespace {

std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fields of a /proc stat line after the command's name: state, ppid,
// pgrp, session ... (the name is in parentheses and may hold blanks).
std::vector<std::string> statFieldsAfterName(const std::string& line) {
    std::vector<std::string> fields;
    // The last ')' ends the name, which may hold one itself: "7 (a) b) S 1 7 7" gives S, 1, 7, 7.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream rest(line.substr(close + 1));
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

std::optional<std::vector<std::string>> statOf(pid_t pid) {
    const auto line = readWhole("/proc/" + std::to_string(pid) + "/stat");
    if (!line) return std::nullopt;
    auto fields = statFieldsAfterName(*line);
    // Callers index fields 0 to 3 unchecked and rely on this.
    if (fields.size() < 4) return std::nullopt;
    return fields;
}

std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit))
            pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

}  // namespace

// $$ stays the shell's own pid even inside $(...), so readlink reports the shell's input. The
// record is written as part.<pid> and then renamed, so a probe.<pid> file is complete once it
// appears. Both paths enter the command unquoted and must hold no blanks or shell characters.
// Descriptors from 1024 up are not looked at.
std::string probeCommand(const std::string& folder, const std::string& holdUntil) {
    std::string command =
        "n=0; fds=; while [ $n -lt 1024 ]; do [ -e /proc/$$/fd/$n ] && fds=\"$fds $n\"; "
        "n=$((n+1)); done; read -r stat < /proc/$$/stat; in=$(readlink /proc/$$/fd/0); "
        "printf 'fds:%s\\nstat:%s\\nstdin:%s\\n' \"$fds\" \"$stat\" \"$in\" > " +
        folder +
        "/part.$$; "
        "mv " +
        folder + "/part.$$ " + folder + "/probe.$$";
    // Keeps the shell alive after its record is in place, until the file holdUntil exists.
    if (!holdUntil.empty()) command += "; while [ ! -e " + holdUntil + " ]; do sleep 0.05; done";
    return command;
}

std::optional<ProbeRecord> readProbe(const std::string& path) {
    const auto text = readWhole(path);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string fdsLine, statLine, inputLine;
    if (!std::getline(lines, fdsLine) || !std::getline(lines, statLine) ||
        !std::getline(lines, inputLine))
        return std::nullopt;
    if (fdsLine.rfind("fds:", 0) != 0 || statLine.rfind("stat:", 0) != 0 ||
        inputLine.rfind("stdin:", 0) != 0)
        return std::nullopt;

    ProbeRecord record;
    std::istringstream fds(fdsLine.substr(4));
    for (int fd = 0; fds >> fd;) record.descriptors.push_back(fd);
    const std::string stat = statLine.substr(5);
    // stol stops at the first blank: "42 (sh) S 40 42 42" gives pid 42, then parent 40 from field
    // 1 and session 42 from field 3.
    record.pid = static_cast<pid_t>(std::stol(stat));
    const auto fields = statFieldsAfterName(stat);
    if (fields.size() < 4) return std::nullopt;
    record.parent = static_cast<pid_t>(std::stol(fields[1]));
    record.session = static_cast<pid_t>(std::stol(fields[3]));
    record.standardInput = inputLine.substr(6);
    return record;
}

std::vector<std::string> probeFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("probe.", 0) == 0)
            files.push_back(entry.path().string());
    // Text order, not numeric: probe.100 comes before probe.99.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<char> processState(pid_t pid) {
    const auto fields = statOf(pid);
    if (!fields) return std::nullopt;
    return (*fields)[0].at(0);
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const pid_t pid : allProcesses()) {
        const auto fields = statOf(pid);
        if (fields && std::stol((*fields)[1]) == parent) children.push_back(pid);
    }
    return children;
}

std::vector<pid_t> zombieChildrenOf(pid_t parent) {
    std::vector<pid_t> zombies;
    // A child gone since the listing has no state, which never equals 'Z'.
    for (const pid_t pid : childrenOf(parent))
        if (processState(pid) == 'Z') zombies.push_back(pid);
    return zombies;
}

// For the calling process itself the count includes the descriptor this iteration holds open.
int descriptorCount(pid_t pid) {
    std::error_code error;
    int count = 0;
    std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
    if (error) return -1;
    for (const auto& entry : entries) {
        (void)entry;
        ++count;
    }
    return count;
}

std::optional<long> statusKiB(pid_t pid, const std::string& field) {
    const auto text = readWhole("/proc/" + std::to_string(pid) + "/status");
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // The colon keeps a shorter field name from matching a longer one. stol skips the padding
        // and stops before the unit: "VmRSS:   1234 kB" gives 1234.
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

}  // namespace quorel::e2e
