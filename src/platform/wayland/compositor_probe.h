#pragma once
// What the session's Wayland compositor offers, asked before the toolkit
// starts: one connection, one round trip of the registry, then gone.

#include <string>

namespace quorel::wayland {

struct CompositorOffer {
    bool reached = false;     // a compositor answered on the named socket
    bool layerShell = false;  // zwlr_layer_shell_v1: docks, panels and launchers
    bool windows = false;     // xdg_wm_base: ordinary windows (the dialogs)
};

// Asks the compositor named by `display` (WAYLAND_DISPLAY: a socket name
// in XDG_RUNTIME_DIR, or a path). Nothing when it is empty or unreachable.
CompositorOffer probeCompositor(const std::string& display);

}  // namespace quorel::wayland
