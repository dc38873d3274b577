// The life of the new content:
//
//   unnamed inode (O_TMPFILE) --write, fsync--> complete --linkat--> ".NAME.quorel-tmp-xxxxxx"
//   --rename--> NAME
//         |                                        |                      |
//         +-------------- any error ---------------+---- unlinked --------+--> failure thrown
//
// Until the rename (or, for a new file, the link under its own name) nothing
// a reader sees has changed. The content carries a name of its own only for
// the instant between link and rename, so a process killed at any moment
// leaves at most that one file behind; the next write clears such leftovers.
// Where the file system has no O_TMPFILE, the temporary file is named from
// the start. The name carries a marker no user would give a file of their
// own, and the clean-up removes nothing else: a user's ".NAME.backup" beside
// the file is theirs.

#include "menufile/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/failure.h"

namespace quorel {

namespace {

constexpr int kMaxSymlinkHops = 40;
// A temporary name is "." NAME kMarker and kSuffixLength letters or digits.
constexpr std::string_view kMarker = ".quorel-tmp-";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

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

std::string temporaryPrefixOf(const std::string& baseName) {
    return "." + baseName + std::string(kMarker);
}

// ".NAME.quorel-tmp-" and six small letters or digits: the temporary names of NAME.
bool isTemporaryNameOf(const std::string& entry, const std::string& baseName) {
    const std::string prefix = temporaryPrefixOf(baseName);
    if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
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

// Leftovers of writers that were killed between their link and their rename:
// regular files under a temporary name, nothing else.
void removeLeftovers(const std::string& directory, const std::string& baseName) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (!isTemporaryNameOf(e->d_name, baseName)) continue;
        struct stat st = {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            ::unlinkat(::dirfd(dir), e->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The new content of one file, on its way into place.
class NewContent {
public:
    NewContent(std::string directory, std::string baseName, mode_t createMode)
        : directory_(std::move(directory)), baseName_(std::move(baseName)) {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        seed_ =
            static_cast<unsigned long>(t.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
        fd_ = ::open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            fd_ = openNamed(createMode);
        }
    }
    ~NewContent() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    NewContent(const NewContent&) = delete;
    NewContent& operator=(const NewContent&) = delete;

    bool opened() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool write(const std::string& bytes) { return writeAll(fd_, bytes) && ::fsync(fd_) == 0; }

    // Renamed over `target`, whatever stands there.
    bool replace(const std::string& target) {
        if (name_.empty() && !linkUnderTemporaryName()) return false;
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

    // Linked as `target`; fails with EEXIST when something stands there.
    bool createAs(const std::string& target) {
        if (!name_.empty()) {
            if (::link(name_.c_str(), target.c_str()) != 0) return false;
            ::unlink(name_.c_str());
            name_.clear();
            return true;
        }
        return linkTo(target);
    }

private:
    std::string nextName() {
        seed_ = seed_ * 6364136223846793005UL + 1442695040888963407UL;
        std::string name = directory_ + "/" + temporaryPrefixOf(baseName_);
        unsigned long s = seed_ >> 16;
        for (size_t i = 0; i < kSuffixLength; ++i) {
            name += kSuffixDigits[s % 36];
            s /= 36;
        }
        return name;
    }

    int openNamed(mode_t createMode) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = nextName();
            const int fd =
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
            if (fd >= 0) {
                name_ = std::move(name);
                return fd;
            }
            if (errno != EEXIST) return -1;
        }
        return -1;
    }

    // Gives the unnamed inode a name (linkat of the descriptor itself needs
    // privilege; /proc/self/fd does not).
    bool linkTo(const std::string& path) {
        if (::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno == EEXIST) return false;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    bool linkUnderTemporaryName() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = nextName();
            if (linkTo(name)) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    std::string directory_;
    std::string baseName_;
    std::string name_;  // the name it has now; empty while unnamed or once in place
    unsigned long seed_ = 0;
    int fd_ = -1;
};

}  // namespace

std::string finalTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
        struct stat st = {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return current;
        link.resize(static_cast<size_t>(n));
        current = link.starts_with('/') ? link : directoryOf(current) + "/" + link;
    }
    return current;  // a loop: the write fails on it
}

void removeStaleTemporaryFiles(const std::string& path) {
    const std::string target = finalTarget(path);
    removeLeftovers(directoryOf(target), baseNameOf(target));
}

void replaceFileAtomically(const std::string& path, const std::string& bytes,
                           const std::string& nameForMessage) {
    const std::string target = finalTarget(path);
    const std::string directory = directoryOf(target);

    struct stat st = {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) throw WriteFailure(nameForMessage);
    if (!exists && errno != ENOENT) throw WriteFailure(nameForMessage);
    // A read-only file stays unwritten, although its directory would let a rename replace it.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) throw WriteFailure(nameForMessage);
    if (exists && ::access(target.c_str(), W_OK) != 0) throw WriteFailure(nameForMessage);
    removeLeftovers(directory, baseNameOf(target));

    NewContent content(directory, baseNameOf(target), exists ? 0600 : 0666);
    if (!content.opened()) throw WriteFailure(nameForMessage);
    if (exists) {
        // Owner first: a change of owner may clear the set-id bits of the mode.
        if (::fchown(content.fd(), st.st_uid, st.st_gid) != 0) {
            // Only a privileged process may give a file away; the mode still holds.
        }
        if (::fchmod(content.fd(), st.st_mode & 07777) != 0) throw WriteFailure(nameForMessage);
    }
    if (!content.write(bytes) || !content.replace(target)) throw WriteFailure(nameForMessage);
    syncDirectory(directory);
}

bool createFileWhole(const std::string& path, const std::string& bytes,
                     const std::string& nameForMessage) {
    // A dangling symlink (a dotfiles folder that does not hold the file yet)
    // is created through, as a write through the link would be.
    const std::string target = finalTarget(path);
    const std::string directory = directoryOf(target);
    const Failure cannotCreate("Cannot create file " + nameForMessage);
    removeLeftovers(directory, baseNameOf(target));

    NewContent content(directory, baseNameOf(target), 0666);
    if (!content.opened() || !content.write(bytes)) throw cannotCreate;
    // A link never replaces what stands at `target`.
    if (!content.createAs(target)) {
        struct stat st = {};
        if (errno == EEXIST && ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            return false;
        }
        throw cannotCreate;
    }
    syncDirectory(directory);
    return true;
}

}  // namespace quorel
