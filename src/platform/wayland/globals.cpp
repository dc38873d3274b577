#include "platform/wayland/globals.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

// Where a global's bound version goes, when the program keeps it.
using VersionField = std::uint32_t Globals::*;

// What the program binds: the interface, the lowest version it works with
// and the newest it is written for, and where the handle and its version go.

struct Wanted {
    const wl_interface* interface;
    std::uint32_t needed;
    std::uint32_t written;
    bool (*held)(const Globals&);
    void (*keep)(Globals&, void* proxy);
    VersionField version;
};

template <auto Handle>
bool held(const Globals& bound) {
    return bound.*Handle != nullptr;
}
template <auto Handle>
void keep(Globals& bound, void* proxy) {
    bound.*Handle = static_cast<std::remove_reference_t<decltype(bound.*Handle)>>(proxy);
}
template <auto Handle>
Wanted wanted(const wl_interface& interface, std::uint32_t needed, std::uint32_t written,
              VersionField version = nullptr) {
    return {&interface, needed, written, held<Handle>, keep<Handle>, version};
}

const Wanted kWanted[] = {
    // Version 4: keyboard focus on demand.
    wanted<&Globals::layerShell>(zwlr_layer_shell_v1_interface, 1, 4, &Globals::layerShellVersion),
    wanted<&Globals::subcompositor>(wl_subcompositor_interface, 1, 1),
    wanted<&Globals::compositor>(wl_compositor_interface, 1, 1),
    wanted<&Globals::shm>(wl_shm_interface, 1, 1),
    wanted<&Globals::activation>(xdg_activation_v1_interface, 1, 1),
    // Version 5: the seat is released when the compositor removes it.
    wanted<&Globals::seat>(wl_seat_interface, 1, 5, &Globals::seatVersion),
};

constexpr wl_registry_listener kListener = {Context::announced, Context::removed};

// LayerSurface (layer_surface.cpp) reads the globals through globals(): it
// is made with no context to hand it one.
const Context* current = nullptr;

}  // namespace

Context::Context() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return;
    bind(static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")));
}

Context::Context(wl_display* display) { bind(display); }

// The registry stays while the context does, so that later announcements
// and removals reach it.
void Context::bind(wl_display* display) {
    if (display == nullptr) return;
    bound_.display = display;
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &kListener, this);
    wl_display_roundtrip(display);
    current = this;
}

Context::~Context() {
    if (current == this) current = nullptr;
    if (registry_ == nullptr) return;
    releaseSeat();
    wl_registry_destroy(registry_);
    wl_display_flush(bound_.display);
}

void Context::announced(void* data, wl_registry* registry, std::uint32_t name,
                        const char* interface, std::uint32_t version) {
    auto* const self = static_cast<Context*>(data);
    for (const Wanted& wanted : kWanted) {
        if (std::strcmp(interface, wanted.interface->name) != 0) continue;
        if (wanted.held(self->bound_) || version < wanted.needed) return;
        const std::uint32_t bound = std::min(version, wanted.written);
        wanted.keep(self->bound_, wl_registry_bind(registry, name, wanted.interface, bound));
        if (wanted.version != nullptr) self->bound_.*wanted.version = bound;
        if (wanted.interface == &wl_seat_interface) self->seatName_ = name;
        return;
    }
}

void Context::removed(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto* const self = static_cast<Context*>(data);
    if (self->bound_.seat != nullptr && name == self->seatName_) self->releaseSeat();
}

void Context::releaseSeat() {
    if (bound_.seat == nullptr) return;
    if (bound_.seatVersion >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(bound_.seat);
    else
        wl_seat_destroy(bound_.seat);
    bound_.seat = nullptr;
    bound_.seatVersion = 0;
    seatName_ = 0;
}

const Globals& globals() {
    static const Globals none;
    return current != nullptr ? current->globals() : none;
}

}  // namespace quorel::wayland
