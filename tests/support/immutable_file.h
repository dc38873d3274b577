#pragma once
// Makes a file or folder really unwritable, also for root, which ignores
// modes: the file system's immutable flag (chattr +i).

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace quorel::test {

// Sets or clears the flag; false when the file system does not keep it.
inline bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// The flag for as long as the object lives.
class ImmutableFile {
public:
    explicit ImmutableFile(std::string path) : path_(std::move(path)) {
        ok_ = setImmutable(path_, true);
    }
    ~ImmutableFile() {
        if (ok_) setImmutable(path_, false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    // False when the file system does not keep the flag.
    bool ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = false;
};

}  // namespace quorel::test
