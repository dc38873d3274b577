#pragma once
// Which window system the program shows itself on, chosen at start before
// the toolkit: a Wayland compositor with the layer shell (where the strip
// and the panel place themselves as layer surfaces), else an X server (X11
// desktops, and XWayland where the compositor offers no layer shell), else
// none. QUOREL_PLATFORM=x11 or wayland asks for one of the two.

#include <functional>
#include <optional>
#include <string>

namespace quorel {

enum class DisplayPlatform { X11, Wayland };

// What the session's Wayland compositor offers.
struct WaylandOffer {
    bool reached = false;     // a compositor answered
    bool layerShell = false;  // zwlr_layer_shell_v1, for the strip and the panel
    bool windows = false;     // xdg_wm_base, for the dialogs
};

// Asked only when the choice needs them, each at most once.
struct DisplayProbes {
    std::function<bool()> x11Answers;       // an X server accepts a connection
    std::function<WaylandOffer()> wayland;  // what the compositor offers
};

struct DisplayChoice {
    std::optional<DisplayPlatform> platform;
    std::string refusal;  // the line for standard error when there is no platform
};

inline constexpr const char* kNoDisplayLine = "Quorel needs an X11 or Wayland display";
// A compositor answered, but what the program needs of it is missing, and no
// X server is there to run on through XWayland instead.
inline constexpr const char* kNoLayerShellLine =
    "Quorel needs a Wayland compositor with the layer shell (zwlr_layer_shell_v1) or an X "
    "server (XWayland); this compositor offers no layer shell";
inline constexpr const char* kNoWindowsLine =
    "Quorel needs a Wayland compositor with xdg_wm_base for its dialogs or an X server "
    "(XWayland); this compositor offers no xdg_wm_base";

// `requested` is QUOREL_PLATFORM as the environment has it (nothing when unset).
DisplayChoice chooseDisplayPlatform(const std::optional<std::string>& requested,
                                    const DisplayProbes& probes);

}  // namespace quorel
