/*
 * Decides whether a command word names a program that can open a window in the session. The word
 * is resolved to an executable file, then the word, that file and the target of its links are
 * matched against two tables of terminal names, and the result is held against the window systems
 * the caller passes in. An unknown name passes, while a program that is not found does not.
 */
#include "platform/gio/window_systems.h"

#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace quorel::gio {

namespace {

// Terminals that Debian ships for one window system only. foot and
// weston-terminal speak Wayland alone; the others are Xlib programs, and
// a Wayland compositor shows them only through its XWayland.
constexpr std::array<std::string_view, 5> kWaylandOnly = {"foot", "footclient", "weston-terminal",
                                                          "havoc", "wayst"};
// Names are compared whole and by case, so Eterm and eterm are separate entries. The array's size
// must grow with the list.
constexpr std::array<std::string_view, 24> kX11Only = {
    "xterm", "uxterm", "lxterm",  "koi8rxterm", "rxvt",     "rxvt-unicode",
    "urxvt", "urxvtc", "urxvtcd", "rxvt-xterm", "rxvt-xpm", "rxvt-xpm-unicode",
    "aterm", "Eterm",  "eterm",   "mrxvt",      "st",       "stterm",
    "xvt",   "mlterm", "kterm",   "9term",      "zutty",    "xiterm"};

// "/usr/bin/xterm" gives "xterm", and a name without a slash is returned whole. The result points
// into the argument's characters, which must outlive it.
std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <std::size_t N>
bool named(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool variableSet(const char* name) {
    const char* value = g_getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

ReachableWindowSystems reachableWindowSystems() {
    return {variableSet("DISPLAY"), variableSet("WAYLAND_DISPLAY")};
}

ProgramWindowSystem windowSystemOf(const std::string& word, const std::string& path) {
    const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    // The first known name decides. For x-terminal-emulator linked to /usr/bin/xterm, the word and
    // its path match nothing, and the resolved name gives X11Only. If realpath fails, the empty
    // view matches neither table.
    for (const std::string_view name :
         {baseName(word), baseName(path), real ? baseName(real.get()) : std::string_view()}) {
        if (named(kWaylandOnly, name)) return ProgramWindowSystem::WaylandOnly;
        if (named(kX11Only, name)) return ProgramWindowSystem::X11Only;
    }
    return ProgramWindowSystem::Any;
}

std::optional<std::string> programFile(const std::string& word) {
    if (word.empty()) return std::nullopt;
    // A word with a slash skips the PATH search; a relative one is taken from the working
    // directory.
    if (word.find('/') != std::string::npos)
        return ::access(word.c_str(), X_OK) == 0 ? std::optional<std::string>(word) : std::nullopt;
    const std::unique_ptr<char, decltype(&g_free)> found(g_find_program_in_path(word.c_str()),
                                                         &g_free);
    return found ? std::optional<std::string>(found.get()) : std::nullopt;
}

bool opensWindowHere(const std::string& word, const ReachableWindowSystems& reachable) {
    const std::optional<std::string> file = programFile(word);
    if (!file) return false;
    // With only Wayland reachable, an installed xterm gives false and foot gives true. Any passes
    // even when neither system is reachable.
    switch (windowSystemOf(word, *file)) {
        case ProgramWindowSystem::X11Only:
            return reachable.x11;
        case ProgramWindowSystem::WaylandOnly:
            return reachable.wayland;
        case ProgramWindowSystem::Any:
            break;
    }
    return true;
}

}  // namespace quorel::gio
