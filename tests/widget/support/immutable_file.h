#pragma once
// Makes a file really unwritable, also for root: the file system's immutable
// flag (chattr +i) for as long as the object lives.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace quorel::test {

class ImmutableFile {
public:
    explicit ImmutableFile(std::string path) : path_(std::move(path)) { ok_ = setFlag(true); }
    ~ImmutableFile() {
        if (ok_) setFlag(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    // False when the file system does not keep the flag.
    bool ok() const { return ok_; }

private:
    bool setFlag(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string path_;
    bool ok_ = false;
};

}  // namespace quorel::test
