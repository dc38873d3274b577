#pragma once
// What the launcher takes from one desktop entry that GIO loaded. Included by
// the GIO layer's sources only: GIO's headers stay out of Qt's way.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gio/desktop_application.h"

namespace quorel::gio {

// An owned GObject reference.
template <class T>
struct GObjectRef {
    explicit GObjectRef(T* owned = nullptr) : object(owned) {}
    ~GObjectRef() {
        if (object != nullptr) g_object_unref(object);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    T* object;
};

struct EntryFacts {
    DesktopApplication application;  // its command line still to be written
    std::string exec;                // the Exec value as the entry has it
    bool terminal = false;           // Terminal=true: it runs in a terminal
    // Its Name, GenericName and Keywords, in the user's language and as
    // written, each once: what the search under "Command:" matches.
    std::vector<std::string> names;
};

// The largest desktop entry we read: the biggest real ones, with names and
// keywords in a hundred languages, stay far below it.
inline constexpr long kLargestEntry = 1 << 20;

// The facts of the entry `id` that can be offered, or nothing for one that
// cannot: no name or Exec (or one that is not UTF-8). Reads the entry's key
// file only; runs nothing.
std::optional<EntryFacts> readEntry(GDesktopAppInfo* info, const std::string& id);

// The desktops of this session, from XDG_CURRENT_DESKTOP ("GNOME", "XFCE").
std::vector<std::string> currentDesktops();

}  // namespace quorel::gio
