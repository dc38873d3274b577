#include "platform/wayland/layer_shell.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/wayland/globals.h"
#include "platform/wayland/layer_surface.h"
#include "platform/wayland/popup_surfaces.h"
#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

constexpr std::uint32_t kTop = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
constexpr std::uint32_t kBottom = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
constexpr std::uint32_t kLeft = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
constexpr std::uint32_t kRight = ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

// A transparent surface over a whole monitor, below the panel and the
// strip (the top layer lies under the overlay layer) and above every other
// program's window: a click on it is a click outside the panel.
class ClickCatcher : public QWidget {
public:
    ClickCatcher(QScreen* monitor, const std::function<void()>& clicked)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
          monitor_(monitor),
          clicked_(clicked) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setWindowTitle(QStringLiteral("Quorel"));
        setGeometry(monitor->geometry());
        surface_ = std::make_unique<LayerSurface>(
            *this, LayerRole{ZWLR_LAYER_SHELL_V1_LAYER_TOP, kTop | kBottom | kLeft | kRight, true,
                             Keyboard::None, -1, "quorel-catcher"});
    }
    QScreen* monitor() const { return monitor_; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (clicked_) clicked_();
    }

private:
    QScreen* monitor_;
    const std::function<void()>& clicked_;
    std::unique_ptr<LayerSurface> surface_;
};

}  // namespace

// The panel's layer surface, the catchers that show with it and its
// keyboard, which goes to the program's dialogs while they are open.
class MenuPanel : public QObject {
public:
    MenuPanel(QWidget& window, LayerShell& shell)
        : QObject(&window),
          window_(window),
          shell_(shell),
          surface_(window, LayerRole{ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kTop | kLeft, false,
                                     Keyboard::Exclusive, 0, "quorel-menu"}) {
        shell_.panels_.insert(&window, this);
        surface_.onPlaced = [this] { showCatchers(); };
        surface_.onWithdrawn = [this] { hideCatchers(); };
        window.installEventFilter(this);
        // Its popups become parts of its surface (popup_surfaces.h).
        for (QMenu* menu : window.findChildren<QMenu*>()) attachPopups(shell_.bound_, *menu);
    }

    ~MenuPanel() override { shell_.panels_.remove(&window_); }
    MenuPanel(const MenuPanel&) = delete;
    MenuPanel& operator=(const MenuPanel&) = delete;

    // Shown, and no dialog of the program has taken the keyboard.
    bool holdsKeyboard() const { return surface_.placed() && !blocked_; }
    bool showing() const { return surface_.placed(); }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // A modal dialog of the program opens: it takes the keyboard, and
        // clicks must reach it; closed, the panel takes the keyboard back.
        if (event->type() == QEvent::WindowBlocked) {
            blocked_ = true;
            surface_.setKeyboard(Keyboard::None);
            hideCatchers();
        } else if (event->type() == QEvent::WindowUnblocked) {
            blocked_ = false;
            // Qt unblocks the panel before the dialog's window is gone. The
            // panel asks for the keyboard once it is: a dialog that goes
            // while it has the keyboard hands it to the window the user
            // worked in (sway), which gets it back when the panel goes; gone
            // while a layer surface held it, sway would later focus no
            // window at all.
            QTimer::singleShot(0, this, [this] {
                if (blocked_) return;  // the next dialog is already open
                surface_.setKeyboard(Keyboard::Exclusive);
                if (surface_.placed()) showCatchers();
            });
        }
        return false;
    }

private:
    void showCatchers() {
        if (blocked_) return;
        const QList<QScreen*> monitors = QGuiApplication::screens();
        std::erase_if(catchers_, [&](const std::unique_ptr<ClickCatcher>& catcher) {
            return !monitors.contains(catcher->monitor());
        });
        for (QScreen* monitor : monitors) {
            const bool has = std::any_of(catchers_.begin(), catchers_.end(),
                                         [&](const auto& c) { return c->monitor() == monitor; });
            if (!has)
                catchers_.push_back(
                    std::make_unique<ClickCatcher>(monitor, shell_.clickedElsewhere_));
        }
        for (const auto& catcher : catchers_) {
            catcher->setGeometry(catcher->monitor()->geometry());
            catcher->show();
        }
    }
    void hideCatchers() {
        for (const auto& catcher : catchers_) catcher->hide();
    }

    QWidget& window_;
    LayerShell& shell_;
    LayerSurface surface_;
    std::vector<std::unique_ptr<ClickCatcher>> catchers_;
    bool blocked_ = false;
};

// Qt also moves every window without a parent to its screen's top left
// corner whenever its geometry is set or its screen changes (an ordinary
// Wayland window cannot place itself); a layer surface places itself, from
// the geometry the program gave.
void prepareToolkit() {
    setenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1", 1);
    setenv("QT_WAYLAND_DISABLE_FIXED_POSITIONS", "1", 1);
}

LayerShell::LayerShell(const Globals& bound) : bound_(bound) {}
LayerShell::~LayerShell() = default;

bool LayerShell::active() const { return bound_.layerShell != nullptr; }

void LayerShell::makeStripEdge(QWidget& window) {
    if (!active()) return;
    new LayerSurface(window, LayerRole{ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kTop | kLeft | kRight,
                                       true, Keyboard::None, 0, "quorel-strip"});
}

void LayerShell::makeMenuPanel(QWidget& window) {
    if (!active()) return;
    new MenuPanel(window, *this);
}

bool LayerShell::holdsKeyboard(const QWidget& window) const {
    const MenuPanel* const panel = panels_.value(&window);
    return panel != nullptr && panel->holdsKeyboard();
}

void LayerShell::watchClicksElsewhere(std::function<void()> clicked) {
    clickedElsewhere_ = std::move(clicked);
}

}  // namespace quorel::wayland
