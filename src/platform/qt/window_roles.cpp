/*
 * Passes each window role on without asking which window system is running. Only makeStripEdge()
 * has an X11 half; the other calls go to the Wayland code alone.
 */
#include "platform/qt/window_roles.h"

#include <utility>

#include "platform/wayland/layer_shell.h"
#include "platform/x11/x11_window_hints.h"

namespace quorel::window_roles {

// Each call below does nothing off its own window system.
void makeStripEdge(QWidget& window) {
    x11::makeDock(window);
    wayland::makeStripEdge(window);
}

void takeKeyboard(QWidget& strip) { wayland::takeKeyboard(strip); }

void makeMenuPanel(QWidget& window) { wayland::makeMenuPanel(window); }

bool holdsKeyboard(const QWidget& panel) { return wayland::holdsKeyboard(panel); }

void watchClicksElsewhere(std::function<void()> clicked) {
    wayland::watchClicksElsewhere(std::move(clicked));
}

}  // namespace quorel::window_roles
