/*
 * Makes a folder of its own for a test and removes it, with all its contents, when the object
 * goes.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorel::test {

TempDir::TempDir() : TempDir(nullptr) {}

TempDir::TempDir(const char* base) {
    const bool usable = base != nullptr && std::filesystem::is_directory(base);
    std::string pattern =
        ((usable ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
         "quorel-test-XXXXXX")
            .string();
    // mkdtemp() replaces the X's in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overloads keep the destructor from throwing; what cannot be removed is left
    // behind silently.
    std::error_code ec;
    // Tests may leave read-only files or folders behind; make them removable.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

}  // namespace quorel::test
