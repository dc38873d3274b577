#pragma once
// The unprivileged user the compositors of the Wayland tests run as when
// the tests run as root (sway refuses root), and the files that user needs.

#include <string>
#include <vector>

namespace quorel::wayland_test {

// argv run as that user (setpriv) when the tests run as root; as it is else.
std::vector<std::string> asSessionUser(std::vector<std::string> argv);
// Makes a file or folder (with what it holds) that user's.
void giveToSessionUser(const std::string& path);
// A copy in `folder` that user may execute: the build folder may lie under a
// folder only root may enter.
std::string copyExecutable(const std::string& from, const std::string& folder);
// A copy of the program, with the resident part and the module it loads.
std::string copyProgram(const std::string& program, const std::string& folder);
// A fresh folder under /tmp that everyone may enter.
std::string makeSessionRoot(const std::string& name);
// A line written to a FIFO and its answer ("ok") read from another within
// a bound (the input tools' protocol); throws when none comes.
void askTool(int commands, int answers, const std::string& line);

}  // namespace quorel::wayland_test
