#pragma once
// The first menu file of a desktop: the lines of the default text, each row's
// old Windows program replaced by the application that serves the same role
// on this desktop.

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_roles.h"

namespace quorel {

// The role a command of the default text stands for; nothing for a command
// that stays as it is (EDITQUOREL).
std::optional<DesktopRole> roleOfDefaultCommand(const std::string& command);

// The default text's lines in their order and with their texts, each row's
// command replaced by the command found for its role. A row whose role
// nothing serves is left out, and so is a separator that would then stand
// first or last in its menu or beside another separator. Rows without a role
// (EDITQUOREL), headers, options and blank lines stay as they are.
std::vector<std::string> firstMenuLines(const RoleCommands& found);

// The same lines, each followed by CR LF: the bytes of the new menu file.
std::string firstMenuText(const RoleCommands& found);

}  // namespace quorel
