#pragma once
// The XDG autostart entry (a desktop entry file) through which the desktop
// session starts the launcher, as the load line of WIN.INI names it.

#include <string>

namespace quorel {

// The file's name in the autostart directory; also the name in its failure message.
inline const std::string kAutostartFileName = "quorel.desktop";

// The program path as the value of Exec, by the desktop-entry rules: an
// argument holding a reserved character is put in double quotes, inside
// which ", `, $ and \ take a backslash; a % is doubled, since a single one
// starts a field code; then the string-value escapes apply (\ becomes \\, a
// line break \n, a tab \t, a carriage return \r), so the line stays one line.
std::string desktopExecValue(const std::string& programPath);

// The whole entry, lines ending in LF.
std::string autostartEntryText(const std::string& programPath);

}  // namespace quorel
