#pragma once
// Which installed application serves each role of a new menu file's rows on
// this desktop. Runs nothing; reads the desktop entries and mimeapps.list
// through GIO at each call (a few milliseconds per hundred entries).

#include <string>
#include <vector>

#include "platform/desktop_roles.h"
#include "platform/gio/desktop_application.h"

namespace quorel::gio {

// For each role, an application that opens a window in this session
// (window_systems.h). The terminal: the desktop's own choice (KDE's
// TerminalApplication, GNOME's default-applications terminal), then
// $TERMINAL, then Debian's x-terminal-emulator, then an installed terminal
// emulator. Any other role: the user's default application for the role's
// file type when one is set and is of the role's kind, otherwise an
// installed application of the role's freedesktop categories, otherwise
// one whose name, generic name or keywords name the job; those made for
// the current desktop first (then by name). The machine's setup is never
// the program of the desktop's settings, and no settings row is a dialog
// of another application (pcmanfm --desktop-pref).
RoleCommands findRoleCommands();

// The words that run a program in the terminal the Terminal role finds,
// with its option for that ("-e"). Empty when there is none.
std::vector<std::string> terminalWords();

}  // namespace quorel::gio
