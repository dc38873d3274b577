#pragma once
// The jobs the rows of a new menu file stand for, each served on a desktop
// by one of its installed applications (a terminal, the file manager ...).

#include <array>
#include <map>
#include <string>

namespace quorel {

enum class DesktopRole {
    Terminal,
    SoftwareManager,
    FileManager,
    PrinterSettings,
    Calculator,
    PaintProgram,
    WordProcessor,
    TextEditor,
    SystemSetup,      // the machine's display, keyboard and mouse (Windows Setup)
    DesktopSettings,  // the desktop's settings centre (the Control Panel)
    SystemMonitor,
};

inline constexpr std::array kDesktopRoles = {
    DesktopRole::Terminal,        DesktopRole::SoftwareManager, DesktopRole::FileManager,
    DesktopRole::PrinterSettings, DesktopRole::Calculator,      DesktopRole::PaintProgram,
    DesktopRole::WordProcessor,   DesktopRole::TextEditor,      DesktopRole::SystemSetup,
    DesktopRole::DesktopSettings, DesktopRole::SystemMonitor,
};

// For each role some application serves, the command line that starts it,
// written as a user would type it. A role nothing serves is missing.
using RoleCommands = std::map<DesktopRole, std::string>;

}  // namespace quorel
