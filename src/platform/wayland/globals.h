#pragma once
// The compositor's globals the program binds itself on Qt's connection, and
// the one context that binds them and follows the registry while the
// program runs. The outputs are Qt's: it binds them and follows their
// coming and going with its screens, which is all the program asks of them.

#include <cstdint>

struct wl_compositor;
struct wl_display;
struct wl_registry;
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
    std::uint32_t seatVersion = 0;
    // Where the compositor offers it: tokens that pass the user's action on
    // to a program the user starts.
    xdg_activation_v1* activation = nullptr;
};

// Binds each global at the lower of the version offered and the version
// the program is written for; one offered below the version it needs is
// left unbound, as if absent. A seat the compositor removes is released and
// forgotten (a seat that comes later is bound in its place); the others are
// the compositor's for as long as it runs.
class Context {
public:
    // On Qt's wayland platform: binds on Qt's connection (one round trip).
    // Elsewhere every handle stays empty.
    Context();
    // For a connection of the caller's own: binds on it (one round trip).
    explicit Context(wl_display* display);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const Globals& globals() const { return bound_; }

    // The registry's events (its listener).
    static void announced(void* data, wl_registry* registry, std::uint32_t name,
                          const char* interface, std::uint32_t version);
    static void removed(void* data, wl_registry* registry, std::uint32_t name);

private:
    void bind(wl_display* display);
    void releaseSeat();

    Globals bound_;
    wl_registry* registry_ = nullptr;
    std::uint32_t seatName_ = 0;
};

// The globals of the context the window system made, for the code it hands
// no context; empty while there is none.
const Globals& globals();

}  // namespace quorel::wayland
