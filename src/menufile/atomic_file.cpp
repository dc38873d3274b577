// The life of the temporary file:
//
//   (none) --open O_EXCL--> written --fsync, close--> complete --rename/link--> in place
//                              |                         |
//                              +------ any error --------+--> unlinked, failure thrown
//
// Until the rename (or link) nothing the reader sees has changed.

#include "menufile/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/failure.h"

namespace quorel {

namespace {

constexpr int kMaxSymlinkHops = 40;

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void syncDirectory(const std::string& directory) {
    // The rename is done; a directory that cannot be synced changes nothing of that.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A temporary file beside the final one, written and synced, or nothing.
class TemporaryFile {
public:
    TemporaryFile(const std::string& directory, const std::string& baseName, mode_t createMode) {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        unsigned long seed = static_cast<unsigned long>(t.tv_nsec) ^
                             (static_cast<unsigned long>(::getpid()) << 20);
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            path_ = directory + "/." + baseName + "." + suffix(seed);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) path_.clear();
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Written, synced and closed: ready to be put in place.
    bool complete(const std::string& bytes) {
        if (!writeAll(fd_, bytes) || ::fsync(fd_) != 0) return false;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    // In place: the temporary name no longer exists, nothing to clean up.
    void released() { path_.clear(); }
    // The bytes live on under another name (a hard link): drop this one now.
    void unlinkName() {
        ::unlink(path_.c_str());
        path_.clear();
    }

private:
    static std::string suffix(unsigned long seed) {
        static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string s;
        for (int i = 0; i < 6; ++i) {
            s += digits[seed % 36];
            seed /= 36;
        }
        return s;
    }

    std::string path_;
    int fd_ = -1;
};

}  // namespace

std::string finalTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return current;
        link.resize(static_cast<size_t>(n));
        current = link.starts_with('/') ? link : directoryOf(current) + "/" + link;
    }
    return current;  // a loop: the write fails on it
}

void replaceFileAtomically(const std::string& path, const std::string& bytes,
                           const std::string& nameForMessage) {
    const std::string target = finalTarget(path);
    const std::string directory = directoryOf(target);

    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) throw WriteFailure(nameForMessage);
    if (!exists && errno != ENOENT) throw WriteFailure(nameForMessage);
    // A read-only file stays unwritten, although its directory would let a rename replace it.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) throw WriteFailure(nameForMessage);
    if (exists && ::access(target.c_str(), W_OK) != 0) throw WriteFailure(nameForMessage);

    TemporaryFile temp(directory, baseNameOf(target), exists ? 0600 : 0666);
    if (!temp.opened()) throw WriteFailure(nameForMessage);
    if (exists) {
        // Owner first: a change of owner may clear the set-id bits of the mode.
        if (::fchown(temp.fd(), st.st_uid, st.st_gid) != 0) {
            // Only a privileged process may give a file away; the mode still holds.
        }
        if (::fchmod(temp.fd(), st.st_mode & 07777) != 0) throw WriteFailure(nameForMessage);
    }
    if (!temp.complete(bytes)) throw WriteFailure(nameForMessage);
    if (::rename(temp.path().c_str(), target.c_str()) != 0) throw WriteFailure(nameForMessage);
    temp.released();
    syncDirectory(directory);
}

bool createFileWhole(const std::string& path, const std::string& bytes,
                     const std::string& nameForMessage) {
    const std::string directory = directoryOf(path);
    const Failure cannotCreate("Cannot create file " + nameForMessage);

    TemporaryFile temp(directory, baseNameOf(path), 0666);
    if (!temp.opened() || !temp.complete(bytes)) throw cannotCreate;
    // link(2) and RENAME_NOREPLACE never replace what stands at `path`.
    int placed = ::link(temp.path().c_str(), path.c_str());
    if (placed != 0 && errno != EEXIST) {
        placed = ::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, path.c_str(),
                             RENAME_NOREPLACE);
        if (placed == 0) temp.released();
    }
    if (placed != 0) {
        struct stat st {};
        if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            return false;
        }
        throw cannotCreate;
    }
    if (!temp.path().empty()) temp.unlinkName();
    syncDirectory(directory);
    return true;
}

}  // namespace quorel
