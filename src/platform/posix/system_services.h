#pragma once
// The launcher's Linux services that need no Qt: its per-user directory,
// the current directory, files and its own path.

#include <string>

namespace quorel::posix {

// $XDG_CONFIG_HOME/quorel, or ~/.config/quorel when XDG_CONFIG_HOME is unset,
// empty or not an absolute path (the home from HOME, else from the password
// database). Made with mode 0700 when missing, parents too.
std::string windowsDirectory();

// chdir(2); throws EInOutError with the mapped code on failure (a name
// holding a NUL byte is an invalid file name).
void setCurrentDirectory(const std::string& directory);

// A regular file (following symlinks) of that name.
bool fileExists(const std::string& name);

// The full path of the running program's file (/proc/self/exe).
std::string programPath();

// $XDG_CONFIG_HOME/autostart or ~/.config/autostart, by the same rule; not created.
std::string autostartDirectory();

}  // namespace quorel::posix
