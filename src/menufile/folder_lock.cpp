/*
 * Holds an exclusive flock on the folder of a file's final target, so that programs taking the
 * same lock save one at a time. A rename puts a new inode under the file's name, which a lock on
 * the old file would not cover; the folder stays the same. The constructor polls until it has the
 * lock or the bound has passed, and goes on without one when locking itself fails.
 */
#include "menufile/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "menufile/atomic_file.h"
#include "platform/failure.h"

namespace quorel {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void noLock(const std::string& folder, int error) {
    std::fprintf(stderr, "quorel: saving without a lock on %s: %s\n", folder.c_str(),
                 std::strerror(error));
}

}  // namespace

FolderLock::FolderLock(const std::string& filePath, const std::string& nameForMessage,
                       std::chrono::milliseconds bound) {
    // Paths that reach one file through different symlinks lock the same folder.
    const std::string folder = folderOf(finalTarget(filePath));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        noLock(folder, errno);
        return;
    }
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        // Kept at once, since close may overwrite errno.
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            noLock(folder, error);
            return;
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1 s - 0.8 s = 0.2 s.
        const auto waited = std::chrono::seconds(now.tv_sec - start.tv_sec) +
                            std::chrono::nanoseconds(now.tv_nsec - start.tv_nsec);
        if (waited >= bound) {
            ::close(fd);
            throw Failure("Unable to write to " + nameForMessage +
                          ": another program has been saving it for " +
                          std::to_string(bound.count()) + " ms");
        }
        // Another save is under way; it ends within milliseconds.
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

FolderLock::~FolderLock() {
    // Closing the descriptor gives up the flock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorel
