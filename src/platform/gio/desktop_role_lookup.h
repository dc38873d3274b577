#pragma once
// Which installed application serves each role of a new menu file's rows on
// this desktop. Runs nothing; reads the desktop entries and mimeapps.list
// through GIO at each call (a few milliseconds per hundred entries).

#include <string>
#include <vector>

#include "platform/desktop_roles.h"
#include "platform/gio/desktop_application.h"

namespace quorel::gio {

// For each role: the user's default application for the role's file type
// when one is set and is of the role's kind, otherwise the installed
// application of the role's freedesktop category that the menus show,
// those made for the current desktop first (then by name).
RoleCommands findRoleCommands();

// The words that run a program in the desktop's terminal: Debian's
// x-terminal-emulator when it is on PATH, otherwise the terminal the
// Terminal role finds, each with "-e". Empty when there is none.
std::vector<std::string> terminalWords();

}  // namespace quorel::gio
