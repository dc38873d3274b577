/*
 * Answers with the recorded absolute path when there is one, and otherwise asks the kernel through
 * /proc/self/exe on each call.
 */
#include "platform/linux/program_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/failure.h"

namespace quorel::os {

namespace {

std::string& recordedProgramPath() {
    static std::string path;
    return path;
}

}  // namespace

void recordProgramPath(const std::string& path) {
    // An empty or relative path leaves an earlier record as it was.
    if (!path.empty() && path.front() == '/') recordedProgramPath() = path;
}

std::string programPath() {
    if (!recordedProgramPath().empty()) return recordedProgramPath();
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            throw Failure(std::string("Unable to find the program's file: ") +
                          std::strerror(errno));
        // readlink does not report truncation, so a full buffer may hold a cut path: 256 bytes in
        // 256 means double and read again.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace quorel::os
