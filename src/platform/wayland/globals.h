#pragma once
// The compositor's globals the program binds itself on Qt's connection.

#include <cstdint>

struct wl_display;
struct wl_subcompositor;
struct zwlr_layer_shell_v1;

namespace quorel::wayland {

struct Globals {
    wl_display* display = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::uint32_t layerShellVersion = 0;
    wl_subcompositor* subcompositor = nullptr;
};

// Bound at the first call (one round trip); empty off the wayland platform.
const Globals& globals();

}  // namespace quorel::wayland
