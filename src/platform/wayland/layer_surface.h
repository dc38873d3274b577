#pragma once
// One window of the program as a layer surface: the role is given each time
// Qt shows the window (Qt makes a new wl_surface then) and withdrawn when it
// hides; the window's geometry in desktop pixels is kept as its monitor,
// margins and size.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>

class QScreen;
class QWidget;
class QWindow;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace quorel::wayland {

enum class Keyboard : std::uint32_t { None = 0, Exclusive = 1, OnDemand = 2 };

struct LayerRole {
    std::uint32_t layer = 0;    // ZWLR_LAYER_SHELL_V1_LAYER_*
    std::uint32_t anchors = 0;  // ZWLR_LAYER_SURFACE_V1_ANCHOR_*
    // The surface spans its monitor along the anchored edges (size 0 there)
    // instead of taking the window's width and height.
    bool fillsAnchoredEdges = false;
    Keyboard keyboard = Keyboard::None;
    int exclusiveZone = 0;
    const char* nameSpace = "quorel";
};

class LayerSurface : public QObject {
    Q_OBJECT
public:
    // Creates the window's native window (with the flag Qt needs to leave it
    // without a role); call before it is first shown.
    LayerSurface(QWidget& window, const LayerRole& role);
    ~LayerSurface() override;
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    // The keyboard the surface asks for from now on.
    void setKeyboard(Keyboard keyboard);
    // The surface has its role and is on the screen (or on its way).
    bool placed() const { return role_ != nullptr; }
    QWidget& window() const { return window_; }
    // The wl_surface Qt gave the window at its last showing.
    wl_surface* surface() const { return surface_; }
    // The window's geometry as the program set it, in desktop pixels.
    QRect desktopGeometry() const;

    // Right after the role was given, and right after it was withdrawn (the
    // window's surface still there).
    std::function<void()> onPlaced;
    std::function<void()> onWithdrawn;

    // The layer surface of a window, if it has one.
    static LayerSurface* of(const QWindow* window);

    // The protocol's events (its listener).
    static void configuredThunk(void* data, zwlr_layer_surface_v1* role, uint32_t serial,
                                uint32_t width, uint32_t height);
    static void closedThunk(void* data, zwlr_layer_surface_v1* role);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void give();
    void withdraw();
    void place();
    void closedByCompositor();
    QScreen* monitorOfGeometry() const;

    QWidget& window_;
    QPointer<QWindow> handle_;
    LayerRole spec_;
    zwlr_layer_surface_v1* role_ = nullptr;
    wl_surface* surface_ = nullptr;
    QPointer<QScreen> monitor_;
    bool configured_ = false;
};

}  // namespace quorel::wayland
