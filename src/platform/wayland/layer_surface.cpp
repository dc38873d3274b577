#include "platform/wayland/layer_surface.h"

#include <qpa/qplatformnativeinterface.h>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/wayland/globals.h"
#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

QHash<const QWindow*, LayerSurface*>& surfacesByWindow() {
    static QHash<const QWindow*, LayerSurface*> surfaces;
    return surfaces;
}

wl_surface* surfaceOf(QWindow* window) {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || window == nullptr || window->handle() == nullptr) return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

wl_output* outputOf(QScreen* screen) {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || screen == nullptr) return nullptr;
    return static_cast<wl_output*>(native->nativeResourceForScreen("output", screen));
}

constexpr zwlr_layer_surface_v1_listener kListener = {
    &LayerSurface::configuredThunk,
    &LayerSurface::closedThunk,
};

}  // namespace

LayerSurface::LayerSurface(QWidget& window, const LayerRole& role)
    : QObject(&window), window_(window), spec_(role) {
    // Qt's wayland platform leaves such a window without a role.
    window_.setWindowFlag(Qt::BypassWindowManagerHint);
    window_.winId();
    handle_ = window_.windowHandle();
    surfacesByWindow().insert(handle_, this);
    handle_->installEventFilter(this);
    window_.installEventFilter(this);
    // Qt destroys the window's wl_surface as it hides the window (and as it
    // destroys a window that shows, hiding it first), before the window hears
    // of it; a role that outlives its surface is a protocol error that ends
    // the connection (sway 1.10). Qt tells of the change first, the surface
    // still whole: the role goes then.
    connect(handle_, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) withdraw();
    });
}

LayerSurface::~LayerSurface() {
    withdraw();
    surfacesByWindow().remove(handle_);
}

LayerSurface* LayerSurface::of(const QWindow* window) { return surfacesByWindow().value(window); }

QRect LayerSurface::desktopGeometry() const { return window_.geometry(); }

void LayerSurface::setKeyboard(Keyboard keyboard) {
    if (keyboard == Keyboard::OnDemand && globals().layerShellVersion < 4)
        keyboard = Keyboard::None;
    if (spec_.keyboard == keyboard) return;
    spec_.keyboard = keyboard;
    if (role_ == nullptr) return;
    zwlr_layer_surface_v1_set_keyboard_interactivity(role_, static_cast<uint32_t>(keyboard));
    wl_surface_commit(surface_);
}

bool LayerSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == handle_) {
        // Qt has made the window's surface when the window shows; its first
        // buffer comes with the first paint, later in the event loop.
        if (event->type() == QEvent::Show || event->type() == QEvent::Expose) {
            if (role_ == nullptr && handle_->isVisible()) give();
        }
    } else if (watched == &window_ &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (role_ != nullptr) place();
    }
    return false;
}

// The monitor under the window's middle column that lies nearest to its
// bottom edge: the panel lies wholly or partly above its monitor while it
// slides.
QScreen* LayerSurface::monitorOfGeometry() const {
    const QRect geometry = desktopGeometry();
    const int middle = geometry.center().x();
    QScreen* nearest = nullptr;
    long nearestDistance = 0;
    for (QScreen* const screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        if (middle < area.left() || middle > area.right()) continue;
        const long bottom = geometry.bottom();
        const long distance = bottom < area.top()      ? area.top() - bottom
                              : bottom > area.bottom() ? bottom - area.bottom()
                                                       : 0;
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = screen;
            nearestDistance = distance;
        }
    }
    return nearest != nullptr ? nearest : QGuiApplication::primaryScreen();
}

void LayerSurface::give() {
    const Globals& bound = globals();
    if (bound.layerShell == nullptr) return;
    surface_ = surfaceOf(handle_);
    if (surface_ == nullptr) return;
    monitor_ = monitorOfGeometry();
    if (spec_.keyboard == Keyboard::OnDemand && bound.layerShellVersion < 4)
        spec_.keyboard = Keyboard::None;
    role_ = zwlr_layer_shell_v1_get_layer_surface(bound.layerShell, surface_, outputOf(monitor_),
                                                  spec_.layer, spec_.nameSpace);
    zwlr_layer_surface_v1_add_listener(role_, &kListener, this);
    zwlr_layer_surface_v1_set_anchor(role_, spec_.anchors);
    zwlr_layer_surface_v1_set_exclusive_zone(role_, spec_.exclusiveZone);
    zwlr_layer_surface_v1_set_keyboard_interactivity(role_, static_cast<uint32_t>(spec_.keyboard));
    configured_ = false;
    place();
    // The first buffer may come only once the compositor has configured the
    // surface: wait for it here, before Qt paints.
    while (role_ != nullptr && !configured_) {
        if (wl_display_roundtrip(bound.display) < 0) break;
    }
    if (role_ != nullptr && onPlaced) onPlaced();
}

void LayerSurface::place() {
    if (monitor_ != monitorOfGeometry()) {
        // A layer surface stays on the monitor it was made for: on another
        // one the window is shown anew, with a new surface.
        QTimer::singleShot(0, this, [this] {
            if (role_ == nullptr || !window_.isVisible()) return;
            window_.hide();
            window_.show();
        });
        return;
    }
    const QRect geometry = desktopGeometry();
    const QRect area = monitor_ != nullptr ? monitor_->geometry() : QRect();
    if (spec_.fillsAnchoredEdges) {
        const bool wide = (spec_.anchors & ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT) &&
                          (spec_.anchors & ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        const bool tall = (spec_.anchors & ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP) &&
                          (spec_.anchors & ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
        zwlr_layer_surface_v1_set_size(role_, wide ? 0 : geometry.width(),
                                       tall ? 0 : geometry.height());
        zwlr_layer_surface_v1_set_margin(role_, 0, 0, 0, 0);
    } else {
        zwlr_layer_surface_v1_set_size(role_, geometry.width(), geometry.height());
        zwlr_layer_surface_v1_set_margin(role_, geometry.top() - area.top(), 0, 0,
                                         geometry.left() - area.left());
    }
    wl_surface_commit(surface_);
}

// The role goes first: for the compositor the window is gone then, as when
// its surface goes, and what onWithdrawn asks of it (another surface taking
// the keyboard) comes after.
void LayerSurface::withdraw() {
    if (role_ == nullptr) return;
    zwlr_layer_surface_v1_destroy(role_);
    role_ = nullptr;
    surface_ = nullptr;
    if (onWithdrawn) onWithdrawn();
}

void LayerSurface::configuredThunk(void* data, zwlr_layer_surface_v1* role, uint32_t serial,
                                   uint32_t width, uint32_t height) {
    auto* self = static_cast<LayerSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(role, serial);
    self->configured_ = true;
    // A surface that spans its monitor takes the width the compositor gives.
    if (self->spec_.fillsAnchoredEdges && width > 0 && height > 0) {
        const QSize given(static_cast<int>(width), static_cast<int>(height));
        if (self->window_.size() != given) self->window_.resize(given);
    }
}

void LayerSurface::closedThunk(void* data, zwlr_layer_surface_v1* /*role*/) {
    static_cast<LayerSurface*>(data)->closedByCompositor();
}

// The compositor has taken the surface away (its monitor went, or it
// decided so): the window is shown anew, with a new surface, while it is
// meant to show.
void LayerSurface::closedByCompositor() {
    withdraw();
    configured_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!window_.isVisible() || role_ != nullptr) return;
        window_.hide();
        window_.show();
    });
}

}  // namespace quorel::wayland
