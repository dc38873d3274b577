/*
 * Finds the user's home and configuration folders from the environment and the password database,
 * and wraps a few file system calls. The per-user folder is built in steps: the configuration home
 * comes from XDG_CONFIG_HOME or from the home folder, a subfolder is appended, and missing folders
 * are made before the path is returned. Nothing is cached, so a changed HOME or XDG_CONFIG_HOME
 * shows in the next call.
 */
#include "platform/linux/system_services.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/failure.h"

namespace quorel::os {

std::string homeDirectory() {
    // An empty HOME counts as unset and falls through to the password database.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        return pw->pw_dir;
    }
    throw Failure("No home directory");
}

std::string ProcessEnvironment::homeDirectory() { return os::homeDirectory(); }

std::optional<std::string> ProcessEnvironment::environmentVariable(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

std::optional<std::string> ProcessEnvironment::homeOfUser(const std::string& user) {
    std::vector<char> buffer(1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit: the buffer doubles from 1024 bytes up to 1 MiB,
        // where a further ERANGE ends as no result instead of looping on.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
        return std::string(found->pw_dir);
    }
}

namespace {

// The XDG rule: a value that is not an absolute path is ignored, as if unset.
std::string configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    return homeDirectory() + "/.config";
}

}  // namespace

// mkdir -p with mode 0700 for every folder it makes; folders that exist keep
// their mode.
void makeDirectories(const std::string& path) {
    // Starting at index 1 skips a leading slash: "/a/b" makes "/a", then "/a/b", where the search
    // finds no further slash and substr takes the whole path.
    for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw Failure("Unable to create " + path + ": " + std::strerror(errno));
        }
        if (slash == std::string::npos) break;
    }
    // mkdir also gives EEXIST for a plain file, so only this check tells that the final path is a
    // folder.
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw Failure("Unable to create " + path + ": not a directory");
    }
}

std::string windowsDirectory() {
    std::string dir = configHome() + "/quorel";
    makeDirectories(dir);
    return dir;
}

void setCurrentDirectory(const std::string& directory) {
    // A NUL would cut the name short and lead somewhere else.
    if (directory.find('\0') != std::string::npos) throw EInOutError(inOutCodeForErrno(ENOTDIR));
    if (::chdir(directory.c_str()) != 0) throw EInOutError(inOutCodeForErrno(errno));
}

bool fileExists(const std::string& name) {
    struct stat st = {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string autostartDirectory() { return configHome() + "/autostart"; }

}  // namespace quorel::os
