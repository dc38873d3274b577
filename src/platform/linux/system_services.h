#pragma once
// The launcher's Linux services that need no Qt: its per-user directory,
// the current directory, files and its own path.

#include <optional>
#include <string>

#include "platform/command_words.h"

namespace quorel::os {

// The user's home folder: HOME, else the password database's entry.
std::string homeDirectory();

// The launcher's own environment and the password database, as the shell
// sees them when it expands ~ and variables.
class ProcessEnvironment : public ShellEnvironment {
public:
    std::string homeDirectory() override;
    std::optional<std::string> environmentVariable(const std::string& name) override;
    std::optional<std::string> homeOfUser(const std::string& user) override;
};

// $XDG_CONFIG_HOME/quorel, or ~/.config/quorel when XDG_CONFIG_HOME is unset,
// empty or not an absolute path (the home from HOME, else from the password
// database). Made with mode 0700 when missing, parents too.
std::string windowsDirectory();

// mkdir -p: every missing folder of the path made with mode 0700; folders
// that exist keep their mode. Throws Failure "Unable to create PATH: reason"
// when a folder cannot be made or the path is not a folder.
void makeDirectories(const std::string& path);

// chdir(2); throws EInOutError with the mapped code on failure (a name
// holding a NUL byte is an invalid file name).
void setCurrentDirectory(const std::string& directory);

// A regular file (following symlinks) of that name.
bool fileExists(const std::string& name);

// $XDG_CONFIG_HOME/autostart or ~/.config/autostart, by the same rule; not created.
std::string autostartDirectory();

}  // namespace quorel::os
