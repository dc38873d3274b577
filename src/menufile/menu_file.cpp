/*
 * Translates one menu between its section of the menu file and two parallel lists, creates a
 * missing file, and judges which strings the line-based format can carry. loadMenu and saveMenu
 * mirror each other, and menuHolds compares through loadMenu. saveMenu changes the IniFile object
 * it is given and leaves the commit to the caller. It does not check its texts, so the refusal
 * functions have to run before a string enters the lists.
 */
#include "menufile/menu_file.h"

#include <string_view>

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
    // The calls below use the bare file name, so they act on this directory only once it is
    // current. winDir is assigned first and so already holds the path if this call throws.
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
    // Each line adds to both lists, which keeps them equal in length. The lines "_7=" and
    // "Write=WRITE" give the texts "" and "Write" with the commands "" and "WRITE".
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
        // Too few commands throw before the section is touched: three texts with two commands fail
        // at index 2. Surplus commands are ignored.
        if (i >= commands.size()) {
            throw Failure("List index out of bounds (" + std::to_string(i) + ")");
        }
        // The row index keeps separator keys distinct: empty texts at rows 1 and 4 become "_1" and
        // "_4", and loadMenu turns both back into empty texts.
        lines.push_back({texts[i].empty() ? "_" + std::to_string(i) : texts[i], commands[i]});
    }
    ini.replaceSection(menuSection(menuNo), lines);
}

bool menuHolds(const IniFile& ini, int menuNo, const std::vector<std::string>& texts,
               const std::vector<std::string>& commands) {
    const MenuLists held = loadMenu(ini, menuNo);
    // Separator numbers are gone after loading, so "_=" and "_5=" with equal commands count as the
    // same row.
    return held.texts == texts && held.commands == commands;
}

namespace {

// The first byte of a line-based file's kind that a value cannot hold.
std::optional<std::string> unstorableByte(std::string_view text) {
    for (const char c : text) {
        // The earliest such byte in the text decides, so a CR LF pair is reported as a carriage
        // return. Callers splice the phrase into their own message.
        if (c == '\n') return "a line break";
        if (c == '\r') return "a carriage return";
        if (c == '\0') return "a NUL byte";
    }
    return std::nullopt;
}

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no
// cut sequence, no overlong form, no surrogate, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;  // the second byte's range
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            // E0 with a second byte below A0 would be an overlong form of a value under U+0800; ED
            // with one above 9F would be a surrogate.
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> entryTextRefusal(const std::string& text) {
    const std::string trimmed = trimEntryText(text);
    if (const std::optional<std::string> byte = unstorableByte(trimmed)) {
        return "A menu text cannot hold " + *byte + ".";
    }
    if (trimmed.find('=') != std::string::npos) return "A menu text cannot contain \"=\".";
    // An empty text is a separator row and is allowed; returning here also keeps front() off an
    // empty string.
    if (trimmed.empty()) return std::nullopt;
    switch (trimmed.front()) {
        // loadMenu would read such a key as a separator and drop the text.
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

std::optional<std::string> programFileRefusal(const std::string& path) {
    // Tested apart from the encoding, since a line break, a carriage return and a NUL are all
    // valid UTF-8 and isUtf8 would let them pass.
    if (const std::optional<std::string> byte = unstorableByte(path)) {
        return "The file name holds " + *byte + ", which the menu file cannot store.";
    }
    if (!isUtf8(path)) {
        return "The file name holds bytes that are not UTF-8 text, which the menu file cannot "
               "store.";
    }
    return std::nullopt;
}

std::optional<std::string> typedValueRefusal(const std::string& what, const std::string& value) {
    if (const std::optional<std::string> byte = unstorableByte(value)) {
        return what + " cannot hold " + *byte + ", which the menu file cannot store.";
    }
    return std::nullopt;
}

std::string trimEntryText(const std::string& text) { return std::string(ini::trimBlanks(text)); }

}  // namespace quorel
