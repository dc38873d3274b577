/*
 * Builds the text of the desktop entry that starts the program with the session, and reads the two
 * off switches back from an entry's old text. For writing, desktopExecValue passes the program
 * path through three text steps in a fixed order, and autostartEntryText sets the result on the
 * Exec line. Reading is one pass over the lines. Nothing here touches a file: the caller hands in
 * the old text and passes the switches found on to autostartEntryText, so a rewritten entry keeps
 * them.
 */
#include "strip/rules/autostart_entry.h"

#include <string_view>

namespace quorel {

namespace {

// The characters that oblige an Exec argument to be quoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";
// The characters that take a backslash inside a quoted Exec argument.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string quotedArgument(const std::string& argument) {
    // An empty argument goes on to the quoting and comes out as "", since unquoted it would vanish
    // from the command.
    if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    for (const char c : argument) {
        if (kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string withFieldCodesEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::string asStringValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Blanks (spaces and tabs) and a carriage return of a CR LF line at both ends.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string desktopExecValue(const std::string& programPath) {
    // Innermost first: the backslashes that quoting adds must themselves be doubled by the string
    // escapes. The path /opt/a$b becomes "/opt/a\$b" when quoted and "/opt/a\\$b" in the file.
    return asStringValue(withFieldCodesEscaped(quotedArgument(programPath)));
}

AutostartSwitches autostartSwitchesOf(const std::string& entryText) {
    AutostartSwitches switches;
    bool inMainGroup = false;
    std::size_t start = 0;
    while (start < entryText.size()) {
        std::size_t end = entryText.find('\n', start);
        if (end == std::string::npos) end = entryText.size();
        const std::string_view line =
            trimmed(std::string_view(entryText).substr(start, end - start));
        // Steps past the line break before any continue below, so skipped lines still advance the
        // loop.
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header ends the main group, so a Hidden key in an action's group is
            // ignored.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Assigned rather than only set, so Hidden=true followed by Hidden=false leaves the switch
        // off.
        if (key == "Hidden") switches.hidden = value == "true" || value == "1";
        if (key == "X-GNOME-Autostart-enabled") {
            switches.gnomeDisabled = value == "false" || value == "0";
        }
    }
    return switches;
}

// Read back by autostartSwitchesOf, the text yields the same switches as `kept`, so an unchanged
// path and switches reproduce the same bytes.
std::string autostartEntryText(const std::string& programPath, AutostartSwitches kept) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorel\n"
           "Comment=Program launcher along the top edge of the screen\n"
           "Exec=" +
           desktopExecValue(programPath) +
           "\n"
           "Icon=quorel\n"
           "Terminal=false\n" +
           std::string(kept.hidden ? "Hidden=true\n" : "") +
           "X-GNOME-Autostart-enabled=" + (kept.gnomeDisabled ? "false" : "true") + "\n";
}

}  // namespace quorel
