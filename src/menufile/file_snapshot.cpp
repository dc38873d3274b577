/*
 * Reads a file whole together with the identity, size and times of its inode, and later judges
 * from a fresh stat whether it may have changed. readSnapshot takes the stamp from the open
 * descriptor, so stamp and bytes belong to one inode even when the name is replaced meanwhile.
 * mayHaveChanged compares that stamp with a new one taken by path, and where both agree it still
 * distrusts a file modified just before it was read.
 */
#include "menufile/file_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"

namespace quorel {

namespace {

// Coarser than any file system's time stamps (FAT keeps two seconds).
constexpr time_t kStampGranularitySeconds = 2;

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

FileStamp stampFrom(const struct stat& st) {
    FileStamp s;
    s.regular = S_ISREG(st.st_mode);
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

}  // namespace

bool operator==(const FileStamp& a, const FileStamp& b) {
    if (a.regular != b.regular) return false;
    // The other fields do not count here: a missing file and a directory compare equal.
    if (!a.regular) return true;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

FileStamp stampOf(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return stampFrom(st);
}

FileSnapshot readSnapshot(const std::string& path) {
    FileSnapshot snap;
    ::clock_gettime(CLOCK_REALTIME, &snap.readAt);
    // O_NONBLOCK: a FIFO in the file's place must not hang the reader.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        snap.unreadable = errno != ENOENT && errno != ENOTDIR;
        return snap;
    }
    struct stat st = {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return snap;
    snap.stamp = stampFrom(st);

    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size) + 1);  // +1 to see the end at once
    size_t filled = 0;
    for (;;) {
        // Full only when the file grew after fstat: 10 bytes get a buffer of 11, and an eleventh
        // byte doubles it to 22.
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            // An unreadable file reads as missing, and is never replaced.
            snap.unreadable = true;
            return snap;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    snap.bytes = std::move(bytes);
    return snap;
}

bool mayHaveChanged(const FileSnapshot& snapshot, const std::string& path) {
    if (!(stampOf(path) == snapshot.stamp)) return true;
    if (!snapshot.stamp.regular) return false;
    // Modified at second 100 and read at 102, the file counts as possibly changed (102 >= 102);
    // read at 103, it does not.
    return snapshot.stamp.modified.tv_sec + kStampGranularitySeconds >= snapshot.readAt.tv_sec;
}

}  // namespace quorel
