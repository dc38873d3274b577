/*
 * Builds the first menu file from the default text, with the command found for each role in place
 * of the old one. firstMenuLines walks the default lines once, collecting the rows of a menu and
 * passing them through tidySeparators when a line that is no row comes. Separators are thus judged
 * after the rows without a program have dropped out.
 */
#include "menufile/first_menu.h"

#include <utility>

#include "menufile/ini_text.h"
#include "menufile/menu_file.h"
#include "menufile/menu_file_names.h"

namespace quorel {

namespace {

constexpr std::pair<const char*, DesktopRole> kRoleOfCommand[] = {
    {"C:\\COMMAND.COM", DesktopRole::Terminal}, {"DOSPRMPT.PIF", DesktopRole::Terminal},
    {"PROGMAN", DesktopRole::SoftwareManager},  {"WINFILE", DesktopRole::FileManager},
    {"PRINTMAN", DesktopRole::PrinterSettings}, {"CALC", DesktopRole::Calculator},
    {"PBRUSH", DesktopRole::PaintProgram},      {"WRITE", DesktopRole::WordProcessor},
    {"NOTEPAD", DesktopRole::TextEditor},       {"WINSETUP", DesktopRole::SystemSetup},
    {"CONTROL", DesktopRole::DesktopSettings},  {"TASKMAN", DesktopRole::SystemMonitor},
};

bool isSeparator(const std::string& line) { return line.starts_with('_'); }

// Drops the separators of one menu's rows that stand first, last or
// beside another separator.
void tidySeparators(std::vector<std::string>& rows) {
    std::vector<std::string> kept;
    for (std::string& row : rows) {
        // Compared with the last row kept, not the last one read: _, A, _, _, B, _ leaves A, _, B,
        // the final separator going after the loop.
        if (isSeparator(row) && (kept.empty() || isSeparator(kept.back()))) continue;
        kept.push_back(std::move(row));
    }
    if (!kept.empty() && isSeparator(kept.back())) kept.pop_back();
    rows = std::move(kept);
}

}  // namespace

std::optional<DesktopRole> roleOfDefaultCommand(const std::string& command) {
    // The match is exact, case and path included.
    for (const auto& [old, role] : kRoleOfCommand)
        if (command == old) return role;
    return std::nullopt;
}

std::vector<std::string> firstMenuLines(const RoleCommands& found) {
    std::vector<std::string> lines;
    std::vector<std::string> rows;  // the rows of the menu being read
    bool inMenu = false;
    const auto endMenu = [&] {
        tidySeparators(rows);
        for (std::string& row : rows) lines.push_back(std::move(row));
        rows.clear();
    };
    for (const std::string& line : defaultMenuLines()) {
        const std::size_t eq = line.find('=');
        // Outside a menu a line is copied whole even when it holds '=', so options are never taken
        // for commands.
        if (!inMenu || eq == std::string::npos) {
            endMenu();
            // Only a header changes inMenu; rows after a blank line still belong to the same menu.
            if (line.starts_with('[')) inMenu = line.starts_with("[" + kMenuSectionPrefix);
            lines.push_back(line);
            continue;
        }
        const std::string text = line.substr(0, eq);
        const std::optional<DesktopRole> role = roleOfDefaultCommand(line.substr(eq + 1));
        if (!role || isSeparator(line)) {
            rows.push_back(line);
        } else if (const auto command = found.find(*role); command != found.end()) {
            rows.push_back(text + "=" + ini::protectValue(ini::oneLine(command->second)));
        }
    }
    // No line follows the last menu's rows to flush them; without this call they would be lost.
    endMenu();
    return lines;
}

std::string firstMenuText(const RoleCommands& found) {
    std::string text;
    for (const std::string& line : firstMenuLines(found)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace quorel
