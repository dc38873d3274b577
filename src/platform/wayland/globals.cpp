#include "platform/wayland/globals.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>

#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

// Version 4 is the newest the program knows (on-demand keyboard focus).
constexpr std::uint32_t kLayerShellVersion = 4;

void announce(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* found = static_cast<Globals*>(data);
    if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 &&
        found->layerShell == nullptr) {
        found->layerShellVersion = std::min(version, kLayerShellVersion);
        found->layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
            registry, name, &zwlr_layer_shell_v1_interface, found->layerShellVersion));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 &&
               found->subcompositor == nullptr) {
        found->subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 &&
               found->compositor == nullptr) {
        found->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && found->shm == nullptr) {
        found->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 &&
               found->activation == nullptr && version >= 1) {
        found->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seat == nullptr) {
        found->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    }
}

void withdraw(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener kListener = {announce, withdraw};

// The registry stays, and its listener with `found`: the globals bound
// through it live as long as the program, and globals announced later
// (outputs) reach the listener too.
void bind(Globals& found) {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return;
    found.display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (found.display == nullptr) return;
    wl_registry* const registry = wl_display_get_registry(found.display);
    wl_registry_add_listener(registry, &kListener, &found);
    wl_display_roundtrip(found.display);
}

}  // namespace

const Globals& globals() {
    static Globals bound;
    static const bool done = (bind(bound), true);
    (void)done;
    return bound;
}

}  // namespace quorel::wayland
