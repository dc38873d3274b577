#include "platform/wayland/popup_surfaces.h"

#include <qpa/qplatformnativeinterface.h>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/wayland/globals.h"
#include "platform/wayland/layer_surface.h"
#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

wl_surface* surfaceOf(QWindow* window) {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || window == nullptr || window->handle() == nullptr) return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

class PopupSurface : public QObject {
public:
    PopupSurface(const Globals& bound, QWidget& popup)
        : QObject(&popup), bound_(bound), popup_(popup) {
        // Qt's wayland platform then gives the popup's surface no role.
        popup_.setWindowFlag(Qt::BypassWindowManagerHint);
        popup_.winId();
        handle_ = popup_.windowHandle();
        handle_->installEventFilter(this);
        popup_.installEventFilter(this);
        // The subsurface is the surface's role: it goes before Qt destroys
        // the surface as it hides the popup (layer_surface.cpp).
        connect(handle_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) detach();
        });
    }
    ~PopupSurface() override { detach(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == handle_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::Expose)) {
            if (subsurface_ == nullptr && handle_->isVisible()) attach();
        } else if (watched == &popup_ && event->type() == QEvent::Move) {
            position();
        }
        return false;
    }

private:
    void attach() {
        parent_ = LayerSurface::of(handle_->transientParent());
        if (bound_.subcompositor == nullptr || parent_ == nullptr || !parent_->placed()) return;
        wl_surface* const surface = surfaceOf(handle_);
        if (surface == nullptr) return;
        subsurface_ =
            wl_subcompositor_get_subsurface(bound_.subcompositor, surface, parent_->surface());
        wl_subsurface_set_desync(subsurface_);
        position();
    }
    void position() {
        if (subsurface_ == nullptr || parent_ == nullptr || !parent_->placed()) return;
        // Qt has placed the popup from its own idea of where the parent is,
        // which the compositor's surface events may have changed: the place
        // relative to the parent counts from there.
        const QPoint offset =
            popup_.geometry().topLeft() - parent_->window().windowHandle()->geometry().topLeft();
        wl_subsurface_set_position(subsurface_, offset.x(), offset.y());
        wl_surface_commit(parent_->surface());
    }
    void detach() {
        if (subsurface_ == nullptr) return;
        wl_subsurface_destroy(subsurface_);
        subsurface_ = nullptr;
        if (parent_ != nullptr && parent_->placed()) wl_surface_commit(parent_->surface());
    }

    const Globals& bound_;
    QWidget& popup_;
    QPointer<QWindow> handle_;
    QPointer<LayerSurface> parent_;
    wl_subsurface* subsurface_ = nullptr;
};

}  // namespace

void attachPopups(const Globals& bound, QWidget& popup) { new PopupSurface(bound, popup); }

}  // namespace quorel::wayland
