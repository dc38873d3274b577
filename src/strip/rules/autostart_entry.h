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

// What a user's copy of the entry says about being started. The desktops'
// start-up settings switch an entry off in the user's copy: Hidden=true
// (the XDG rule), or X-GNOME-Autostart-enabled=false (GNOME and others).
struct AutostartSwitches {
    bool hidden = false;
    bool gnomeDisabled = false;
    bool operator==(const AutostartSwitches&) const = default;
};

// The switches in the [Desktop Entry] group of an entry's text: "true" or
// "1" for Hidden, "false" or "0" for X-GNOME-Autostart-enabled; keys match
// exactly, blanks around key and value do not count, the last line of a key
// counts. Anything else, other groups and comments switch nothing off.
AutostartSwitches autostartSwitchesOf(const std::string& entryText);

// The whole entry, lines ending in LF, keeping the switches a user set.
std::string autostartEntryText(const std::string& programPath, AutostartSwitches kept = {});

}  // namespace quorel
