#include "platform/wayland/wayland_window_system.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <utility>

#include "platform/wayland/activation_token.h"

namespace quorel::wayland {

// One pixel high across the monitor's top edge, whatever its geometry's
// height: the surface spans the monitor along its anchors.
void WaylandWindowSystem::makeStripEdge(QWidget& edge) { shell_.makeStripEdge(edge); }
void WaylandWindowSystem::lieAlongTopEdge(QWidget& /*edge*/) {}

// The compositor gives the keyboard back to the strip's edge when the panel
// goes (layer_shell.h); no window of the program holds it in between.
void WaylandWindowSystem::setHome(QWidget& /*strip*/) {}
void WaylandWindowSystem::removeStripEdge(QWidget& /*edge*/, const std::function<void()>& remove) {
    remove();
}

void WaylandWindowSystem::makeMenuPanel(QWidget& panel) { shell_.makeMenuPanel(panel); }

void WaylandWindowSystem::watchClicksElsewhere(std::function<void()> clicked) {
    shell_.watchClicksElsewhere(std::move(clicked));
}

// The compositor hands the keyboard to a surface that asks for it, and takes
// it back when the surface goes: the program keeps nothing of another's.
void WaylandWindowSystem::keyboardTaken() {}
bool WaylandWindowSystem::keyboardReleased() { return false; }
void WaylandWindowSystem::handedTo(QWidget& window) { returning_ = &window; }
void WaylandWindowSystem::takeFocus(QWidget& /*window*/) {}
void WaylandWindowSystem::moveFocus(QWidget& /*from*/, QWidget& /*to*/) {}
// A Wayland program never learns whether another window has the keyboard,
// and a layer surface that asks for it gets it from the window the user
// types in (sway 1.10 and labwc keep it there whatever the user clicks
// next). The strip asks for none at start: the keys 1 to 3 are lost at a
// session's start, where `quorel --menu N` bound to a key does their work.
bool WaylandWindowSystem::stripTakesKeyboardAtStart(QWidget& /*strip*/) { return false; }

bool WaylandWindowSystem::panelHoldsKeyboard(const QWidget& panel) {
    return shell_.holdsKeyboard(panel);
}

bool WaylandWindowSystem::reportsFocusLossLate() { return false; }

// The compositor is not waited for: what follows a hand-over runs at once.
void WaylandWindowSystem::afterHandOver(std::function<void()> then) { then(); }
bool WaylandWindowSystem::handingOver() const { return false; }

QWidget* WaylandWindowSystem::dialogOpening() {
    QWidget* const active = QApplication::activeWindow();
    if (active == nullptr && returning_ && returning_->isVisible()) return returning_;
    return active;
}

// The panel takes the keyboard back itself once no dialog blocks it.
void WaylandWindowSystem::dialogClosing(QWidget& /*dialog*/, QWidget* cameFrom) {
    if (cameFrom == nullptr || !cameFrom->isVisible()) return;
    returning_ = cameFrom;
    cameFrom->activateWindow();
}

// The compositor stacks the layers and the windows on them: the program has
// nothing to keep.
void WaylandWindowSystem::dialogShown(QWidget& /*dialog*/, QWidget& /*owner*/) {}
void WaylandWindowSystem::dialogHidden(QWidget& /*dialog*/) {}

// The compositor knows the user's input by its serial, which Qt keeps: the
// event's time says nothing to it.
void WaylandWindowSystem::askActivation(QWidget& window, const std::string& /*name*/,
                                        std::uint64_t /*inputTime*/,
                                        std::function<void(LaunchActivation)> ready) {
    askActivationToken(context_.globals(), window, std::move(ready));
}

// A Wayland program sees the pointer only over its own surfaces: the
// compositor names the output the user works on (focused_output.h), the
// primary one when it names none.
void WaylandWindowSystem::findWorkScreen(std::function<void(ScreenArea)> found) {
    const auto tell = [found](const QScreen* screen) {
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        const QRect area = screen != nullptr ? screen->geometry() : QRect();
        found({area.x(), area.y(), area.width(), area.height()});
    };
    if (!focusedOutput_.find(tell)) tell(nullptr);
}

}  // namespace quorel::wayland
