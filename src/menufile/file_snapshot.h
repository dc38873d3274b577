#pragma once
// A file read whole, with what its inode said at the time, so that a later
// writer can tell whether it changed meanwhile.

#include <sys/types.h>
#include <time.h>

#include <string>

namespace quorel {

struct FileStamp {
    bool regular = false;  // a regular file stood there (following symlinks)
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const FileStamp& a, const FileStamp& b);

struct FileSnapshot {
    std::string bytes;  // empty when the file is missing, unreadable or not a regular file
    FileStamp stamp;
    timespec readAt{};        // the clock when the file was read
    bool unreadable = false;  // something stands there that could not be read
};

FileStamp stampOf(const std::string& path);
FileSnapshot readSnapshot(const std::string& path);

// Whether the file at `path` may differ from the snapshot: its inode says so,
// or it was modified so shortly before the read that a change in the same
// clock tick would leave the same stamp.
bool mayHaveChanged(const FileSnapshot& snapshot, const std::string& path);

}  // namespace quorel
