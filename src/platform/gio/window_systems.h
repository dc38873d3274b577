#pragma once
// Whether a program can open a window in the session the launcher runs in:
// the window systems the launched programs reach, and those a program
// needs. Reads the environment and the file system; runs nothing.

#include <optional>
#include <string>

namespace quorel::gio {

// The window systems a launched program reaches: an X server when DISPLAY
// names one (an X11 desktop, or a compositor's XWayland), a Wayland
// compositor when WAYLAND_DISPLAY names one. Launched programs get the
// environment the launcher was started with, and the launcher never
// changes these two variables, so its own environment tells.
struct ReachableWindowSystems {
    bool x11 = false;
    bool wayland = false;
};
ReachableWindowSystems reachableWindowSystems();

// The window systems a program can open windows on.
enum class ProgramWindowSystem { Any, X11Only, WaylandOnly };

// Judged by the name of the program and of the file it resolves to
// through its links (x-terminal-emulator is a link, by way of
// /etc/alternatives, to the terminal the system chose). Known names only:
// a program's linked libraries do not tell, since GTK, Qt and most modern
// terminals choose their window system at run time and link both or
// neither, and several X11-only terminals are scripts (lxterm and uxterm
// start xterm). A program of no known name is taken to open windows on
// whichever the launcher shows on, as toolkit programs do.
ProgramWindowSystem windowSystemOf(const std::string& word, const std::string& path);

// The file a program word names: itself when it holds a '/', else the
// first executable of that name on PATH. Nothing when there is none.
std::optional<std::string> programFile(const std::string& word);

// Whether the program the word names is there and opens a window here.
bool opensWindowHere(const std::string& word, const ReachableWindowSystems& reachable);

}  // namespace quorel::gio
