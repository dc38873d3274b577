#include "platform/wayland/focused_output.h"

#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QScreen>

#include "platform/wayland/globals.h"
#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

struct Probe {
    wl_output* entered = nullptr;
    bool configured = false;
    bool closed = false;
};

void entered(void* data, wl_surface* /*surface*/, wl_output* output) {
    static_cast<Probe*>(data)->entered = output;
}
void left(void* /*data*/, wl_surface* /*surface*/, wl_output* /*output*/) {}
constexpr wl_surface_listener kSurfaceListener = {entered, left};

void configured(void* data, zwlr_layer_surface_v1* role, uint32_t serial, uint32_t /*width*/,
                uint32_t /*height*/) {
    zwlr_layer_surface_v1_ack_configure(role, serial);
    static_cast<Probe*>(data)->configured = true;
}
void closed(void* data, zwlr_layer_surface_v1* /*role*/) {
    static_cast<Probe*>(data)->closed = true;
}
constexpr zwlr_layer_surface_v1_listener kRoleListener = {configured, closed};

// One pixel, all four bytes zero: transparent.
wl_buffer* transparentPixel(wl_shm* shm) {
    const int fd = ::memfd_create("quorel-probe", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    wl_buffer* buffer = nullptr;
    if (::ftruncate(fd, 4) == 0) {
        wl_shm_pool* const pool = wl_shm_create_pool(shm, fd, 4);
        buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
    }
    ::close(fd);
    return buffer;
}

QScreen* screenOf(wl_output* output) {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || output == nullptr) return nullptr;
    for (QScreen* const screen : QGuiApplication::screens())
        if (native->nativeResourceForScreen("output", screen) == output) return screen;
    return nullptr;
}

}  // namespace

QScreen* focusedOutput() {
    const Globals& bound = globals();
    if (bound.layerShell == nullptr || bound.compositor == nullptr || bound.shm == nullptr)
        return nullptr;
    wl_surface* const surface = wl_compositor_create_surface(bound.compositor);
    wl_region* const nothing = wl_compositor_create_region(bound.compositor);
    wl_surface_set_input_region(surface, nothing);
    wl_region_destroy(nothing);
    Probe probe;
    wl_surface_add_listener(surface, &kSurfaceListener, &probe);
    zwlr_layer_surface_v1* const role = zwlr_layer_shell_v1_get_layer_surface(
        bound.layerShell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quorel-probe");
    zwlr_layer_surface_v1_add_listener(role, &kRoleListener, &probe);
    zwlr_layer_surface_v1_set_size(role, 1, 1);
    zwlr_layer_surface_v1_set_anchor(
        role, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    wl_surface_commit(surface);
    while (!probe.configured && !probe.closed)
        if (wl_display_roundtrip(bound.display) < 0) break;
    wl_buffer* const buffer = probe.configured ? transparentPixel(bound.shm) : nullptr;
    if (buffer != nullptr && !probe.closed) {
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, 1, 1);
        wl_surface_commit(surface);
        // The compositor tells the surface its output as it maps it.
        for (int round = 0; round < 3 && probe.entered == nullptr && !probe.closed; ++round)
            if (wl_display_roundtrip(bound.display) < 0) break;
    }
    zwlr_layer_surface_v1_destroy(role);
    wl_surface_destroy(surface);
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    wl_display_flush(bound.display);
    return screenOf(probe.entered);
}

}  // namespace quorel::wayland
