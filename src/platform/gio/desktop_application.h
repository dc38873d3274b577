#pragma once
// One installed application as the desktop's menus show it (an XDG desktop
// entry, read through GIO). Plain data, free of GLib and Qt.

#include <string>
#include <vector>

namespace quorel::gio {

struct DesktopApplication {
    std::string id;           // the desktop file id: "org.example.Calculator.desktop"
    std::string name;         // in the user's language
    std::string commandLine;  // as a user would type it (exec_line.h)
    std::string icon;         // a theme icon's name, or an icon file's absolute path; "" for none
    std::vector<std::string> categories;
    bool shown = true;       // the desktop's menus show it (NoDisplay, OnlyShowIn, NotShowIn)
    bool ofDesktop = false;  // made for the current desktop: named by OnlyShowIn or its categories
};

}  // namespace quorel::gio
