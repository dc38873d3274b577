#pragma once
// Keeps the saves of one menu file apart, also between programs on other
// displays or machines that share the home: an exclusive flock(2) on the
// folder that holds the file (its final target, after symlinks). A save
// replaces the file by a rename, so a lock on the file would be taken on an
// inode that the first save already put aside; the folder stays, and locking
// it creates, changes and leaves nothing on disk.
//
// Calling sequence:
//   FolderLock lock(path, "QUOREL.INI");   // read, merge, write...
//   // released when `lock` goes
//
// Error handling: while another holder keeps the lock, the constructor waits
// for it up to its bound (a save takes milliseconds), then throws Failure
// naming the file. Where the folder cannot be opened or its file system keeps
// no locks (some network file systems), the lock is not taken, one line on
// standard error says so, and the save goes on as it would without one.

#include <chrono>
#include <string>

namespace quorel {

class FolderLock {
public:
    static constexpr std::chrono::milliseconds kDefaultBound{3000};

    FolderLock(const std::string& filePath, const std::string& nameForMessage,
               std::chrono::milliseconds bound = kDefaultBound);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether the lock is held (false where the file system keeps none).
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace quorel
