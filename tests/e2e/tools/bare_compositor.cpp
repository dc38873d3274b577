// bare-compositor NAME: a Wayland compositor of globals alone, a
// wl_compositor and the layer shell but no xdg_wm_base (the shell of
// ordinary windows, without which no dialog can open). It listens on NAME in
// $XDG_RUNTIME_DIR and serves until it is ended; a client may bind the
// globals, and any request it sends ends its connection.
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdio>

extern "C" const wl_interface zwlr_layer_shell_v1_interface;

namespace {

void bindNothing(wl_client* client, void* data, uint32_t version, uint32_t id) {
    const auto* interface = static_cast<const wl_interface*>(data);
    if (wl_resource_create(client, interface, static_cast<int>(version), id) == nullptr)
        wl_client_post_no_memory(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare-compositor NAME\n");
        return 2;
    }
    wl_display* display = wl_display_create();
    wl_global_create(display, &wl_compositor_interface, 4,
                     const_cast<wl_interface*>(&wl_compositor_interface), bindNothing);
    wl_global_create(display, &zwlr_layer_shell_v1_interface, 4,
                     const_cast<wl_interface*>(&zwlr_layer_shell_v1_interface), bindNothing);
    if (wl_display_add_socket(display, argv[1]) != 0) {
        std::perror("bare-compositor: socket");
        return 2;
    }
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
