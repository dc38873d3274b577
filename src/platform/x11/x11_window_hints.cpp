/*
 * Sends window properties and focus requests straight to the X server, past Qt, over the
 * connection that connectionOrNull gives; where that is null, the functions using it return
 * without effect. A dock is set up in two steps: makeDock writes the hints and hands the window to
 * the dock keeper, then lieAlongTopEdge gives the keeper the rectangle to hold.
 */
#include "platform/x11/x11_window_hints.h"

#include <xcb/xcb.h>

#include <QWidget>

#include <array>
#include <cstdint>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_device_pixels.h"
#include "platform/x11/x11_dock_keeper.h"

namespace quorel::x11 {

namespace {

// Replaces the whole list under the property; N is the item count sent, so the four states below
// go as 4 items of 32 bits.
template <std::size_t N>
void setAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
              const std::array<xcb_atom_t, N>& atoms) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(N), atoms.data());
}

}  // namespace

void makeDock(QWidget& window) {
    xcb_connection_t* const connection = connectionOrNull();
    if (connection == nullptr) return;
    // Qt has written its own window type when it made the window; the dock
    // type replaces it. Qt adds its states to ours when it maps the window.
    const auto id = static_cast<xcb_window_t>(window.winId());

    // Made before the strip is first shown: one round trip, not one per atom.
    const auto [windowType, dock, state, above, sticky, skipTaskbar, skipPager, desktop] =
        internAtoms<8>(connection,
                       {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE",
                        "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                        "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP"});
    setAtoms(connection, id, windowType, std::array{dock});
    // Written as a plain property, which a window manager reads when the window is mapped; on a
    // mapped window EWMH wants a client message instead.
    setAtoms(connection, id, state, std::array{above, sticky, skipTaskbar, skipPager});
    const std::uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // xcb only queues requests; the flush sends them.
    xcb_flush(connection);
    keepDockInPlace(window);
}

void lieAlongTopEdge(QWidget& window) {
    if (connectionOrNull() == nullptr) return;
    const QScreen* screen = screenCornered(window, window.geometry().topLeft());
    if (screen == nullptr) return;
    const QRect monitor = deviceGeometryOf(*screen);
    // In device pixels: a monitor 2560 wide at (1920, 0) gives a 2560 x 1 strip at (1920, 0).
    holdDockAt(window, QRect(monitor.left(), monitor.top(), monitor.width(), 1));
}

void takeFocus(QWidget& window) {
    // A window without this flag is left alone: its focus is the window manager's to give.
    if (window.windowFlags().testFlag(Qt::X11BypassWindowManagerHint)) focusNow(window);
}

void focusNow(QWidget& window) {
    xcb_connection_t* const connection = connectionOrNull();
    // The server answers a focus request for an unviewable window with an error, so a hidden one
    // is skipped.
    if (connection == nullptr || !window.isVisible()) return;
    // Should the window vanish while focused, the focus falls to its nearest viewable ancestor.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// Goes by Qt's platform plugin, not the session: under XWayland with xcb this is true.
bool reportsFocusLossLate() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace quorel::x11
