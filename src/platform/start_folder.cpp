#include "platform/start_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorel {

std::string shownFolder(const std::string& folder) {
    std::string shown = folder;
    while (shown.size() > 2 && shown.compare(shown.size() - 2, 2, "/.") == 0)
        shown.resize(shown.size() - 2);
    return shown == "/." ? "/" : shown;
}

std::optional<std::string> startFolderFault(const std::string& folder) {
    const std::string shown = shownFolder(folder);
    if (const auto nul = shown.find('\0'); nul != std::string::npos)
        return "the folder " + shown.substr(0, nul) +
               " cannot be entered: its name holds a NUL byte";
    struct stat st = {};
    if (::stat(shown.c_str(), &st) != 0) {
        // A file where a folder above it should be leaves none of that name.
        if (errno == ENOENT || errno == ENOTDIR) return "the folder " + shown + " does not exist";
        return "the folder " + shown + " cannot be entered: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return shown + " is not a folder";
    // Entering a folder takes the permission to search it.
    if (::faccessat(AT_FDCWD, shown.c_str(), X_OK, AT_EACCESS) != 0)
        return "the folder " + shown + " cannot be entered: " + std::strerror(errno);
    return std::nullopt;
}

}  // namespace quorel
