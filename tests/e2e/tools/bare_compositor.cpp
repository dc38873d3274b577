// bare-compositor NAME GLOBAL...: a Wayland compositor of globals alone, a
// wl_compositor and those named: layer-shell (zwlr_layer_shell_v1) and
// xdg-wm-base (the shell of ordinary windows, without which no dialog can
// open). It listens on NAME in $XDG_RUNTIME_DIR and serves until it is ended;
// a client may bind the globals, and any request it sends ends its connection.
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdio>
#include <cstring>

extern "C" const wl_interface zwlr_layer_shell_v1_interface;
extern "C" const wl_interface xdg_wm_base_interface;

namespace {

void bindNothing(wl_client* client, void* data, uint32_t version, uint32_t id) {
    const auto* interface = static_cast<const wl_interface*>(data);
    if (wl_resource_create(client, interface, static_cast<int>(version), id) == nullptr)
        wl_client_post_no_memory(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare-compositor NAME [layer-shell] [xdg-wm-base]\n");
        return 2;
    }
    wl_display* display = wl_display_create();
    const auto offer = [display](const wl_interface& interface, int version) {
        wl_global_create(display, &interface, version, const_cast<wl_interface*>(&interface),
                         bindNothing);
    };
    offer(wl_compositor_interface, 4);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "layer-shell") == 0) {
            offer(zwlr_layer_shell_v1_interface, 4);
        } else if (std::strcmp(argv[i], "xdg-wm-base") == 0) {
            offer(xdg_wm_base_interface, 2);
        } else {
            std::fprintf(stderr, "bare-compositor: no global %s\n", argv[i]);
            return 2;
        }
    }
    if (wl_display_add_socket(display, argv[1]) != 0) {
        std::perror("bare-compositor: socket");
        return 2;
    }
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
