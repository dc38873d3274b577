#include "menufile/menu_file.h"

#include "menufile/atomic_file.h"
#include "menufile/first_menu.h"
#include "menufile/ini_text.h"
#include "platform/failure.h"
#include "platform/platform.h"

namespace quorel {

const std::vector<std::string>& defaultMenuLines() {
    static const std::vector<std::string> lines = {
        "[OPTIONS]",
        "Speed=50",
        "",
        "[MENU1]",
        "MS-DOS=C:\\COMMAND.COM",
        "",
        "[MENU3]",
        "Programmabeheer=PROGMAN",
        "Bestandsbeheer=WINFILE",
        "Afdrukbeheer=PRINTMAN",
        "_=",
        "MS-Dos=DOSPRMPT.PIF",
        "Rekenmachine=CALC",
        "Paintbrush=PBRUSH",
        "Write=WRITE",
        "Kladblok=NOTEPAD",
        "_=",
        "Windows Setup=WINSETUP",
        "Configuratiescherm=CONTROL",
        "Taakoverzicht=TASKMAN",
        "_=",
        "Edit Quorel=EDITQUOREL",
    };
    return lines;
}

std::string defaultMenuText() {
    std::string text;
    for (const std::string& line : defaultMenuLines()) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string menuSection(int menuNo) { return kMenuSectionPrefix + std::to_string(menuNo); }

void checkIniFile(Platform& platform, std::string& winDir) {
    winDir = platform.windowsDirectory();
    platform.setCurrentDirectory(winDir);
    // A start clears what a writer killed mid-write may have left.
    removeStaleTemporaryFiles(kMenuFileName);
    if (platform.fileExists(kMenuFileName)) return;
    // The rows run this desktop's own programs, looked up once, here. Whole
    // or not at all; a file that appeared meanwhile is left as it is.
    createFileWhole(kMenuFileName, firstMenuText(platform.desktopRoleCommands()), kMenuFileName);
}

MenuLists loadMenu(const IniFile& ini, int menuNo) {
    MenuLists menu;
    ini.visitSectionLines(
        menuSection(menuNo), [&menu](std::string_view key, std::string_view value) {
            // A separator row keeps the command of its own line.
            menu.texts.emplace_back(key.starts_with('_') ? std::string_view() : key);
            menu.commands.emplace_back(value);
        });
    return menu;
}

void saveMenu(IniFile& ini, int menuNo, const std::vector<std::string>& texts,
              const std::vector<std::string>& commands) {
    std::vector<KeyValue> lines;
    lines.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i >= commands.size()) {
            throw Failure("List index out of bounds (" + std::to_string(i) + ")");
        }
        lines.push_back({texts[i].empty() ? "_" + std::to_string(i) : texts[i], commands[i]});
    }
    ini.replaceSection(menuSection(menuNo), lines);
}

bool menuHolds(const IniFile& ini, int menuNo, const std::vector<std::string>& texts,
               const std::vector<std::string>& commands) {
    const MenuLists held = loadMenu(ini, menuNo);
    return held.texts == texts && held.commands == commands;
}

std::optional<std::string> entryTextRefusal(const std::string& text) {
    const std::string trimmed = trimEntryText(text);
    if (trimmed.find_first_of("\r\n") != std::string::npos) {
        return "A menu text cannot hold a line break.";
    }
    if (trimmed.find('=') != std::string::npos) return "A menu text cannot contain \"=\".";
    if (trimmed.empty()) return std::nullopt;
    switch (trimmed.front()) {
        case '_':
            return "A menu text cannot begin with \"_\".";
        case ';':
            return "A menu text cannot begin with \";\".";
        case '[':
            return "A menu text cannot begin with \"[\".";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> workDirectoryRefusal(const std::string& commandLine) {
    // The key would end at its first "=", or the line would read as a comment
    // or a section header and take the section's later lines with it.
    const std::string_view key = ini::trimBlanks(commandLine);
    if (key.find('=') != std::string_view::npos) {
        return "A working directory cannot be kept for a command line that contains \"=\".";
    }
    if (!key.empty() && (key.front() == ';' || key.front() == '[')) {
        return std::string(
                   "A working directory cannot be kept for a command line that begins with \"") +
               key.front() + "\".";
    }
    return std::nullopt;
}

std::string trimEntryText(const std::string& text) { return std::string(ini::trimBlanks(text)); }

}  // namespace quorel
