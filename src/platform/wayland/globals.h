#pragma once
// The compositor's globals the program binds itself on Qt's connection.

#include <cstdint>

struct wl_compositor;
struct wl_display;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct xdg_activation_v1;
struct zwlr_layer_shell_v1;

namespace quorel::wayland {

struct Globals {
    wl_display* display = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::uint32_t layerShellVersion = 0;
    wl_subcompositor* subcompositor = nullptr;
    // The program's own handles beside Qt's: surfaces of its own (the
    // output probe) and the seat that names the user's input to the
    // compositor (activation tokens).
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    // Where the compositor offers it: tokens that pass the user's action on
    // to a program the user starts.
    xdg_activation_v1* activation = nullptr;
};

// Bound at the first call (one round trip); empty off the wayland platform.
const Globals& globals();

}  // namespace quorel::wayland
