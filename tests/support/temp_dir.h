#pragma once
// A fresh directory for one test, removed with everything in it at the end.

#include <string>

namespace quorel::test {

class TempDir {
public:
    // Under the system's temporary directory.
    TempDir();
    // Under `base` (another file system, say); the system's temporary
    // directory when base is null or no directory.
    explicit TempDir(const char* base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace quorel::test
