/*
 * Collects the registry's announcements over a private connection: the listener marks each
 * recognised interface name in the caller's result, binding nothing.
 */
#include "platform/wayland/compositor_probe.h"

#include <wayland-client.h>

#include <cstring>

namespace quorel::wayland {

namespace {

void announce(void* data, wl_registry* /*registry*/, uint32_t /*name*/, const char* interface,
              uint32_t /*version*/) {
    auto* offer = static_cast<CompositorOffer*>(data);
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) offer->layerShell = true;
    if (std::strcmp(interface, "xdg_wm_base") == 0) offer->windows = true;
}

// libwayland aborts on an event whose handler is null, so removals need one too.
void withdraw(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kListener = {announce, withdraw};

}  // namespace

CompositorOffer probeCompositor(const std::string& display) {
    CompositorOffer offer;
    if (display.empty()) return offer;
    wl_display* const connection = wl_display_connect(display.c_str());
    if (connection == nullptr) return offer;
    wl_registry* const registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &kListener, &offer);
    // The announcements run inside this call, while `offer` is still on the stack.
    offer.reached = wl_display_roundtrip(connection) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
    // A connection lost midway may already have set a flag; unreached must mean nothing offered.
    if (!offer.reached) offer = CompositorOffer{};
    return offer;
}

}  // namespace quorel::wayland
