/*
 * Talks to the X server over Qt's own xcb connection to set window properties and the input focus.
 * Each function first checks that Qt runs on xcb, as there is no such connection elsewhere.
 * Requests are only buffered by xcb, so the functions that send them end with a flush.
 */
#include "platform/qt/x11_window_hints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quorel::x11 {

namespace {

// Waits for the server's answer, one round trip per name. The reply is allocated with malloc, so
// it is released with free; a failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

template <std::size_t N>
void setAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
              const std::array<xcb_atom_t, N>& atoms) {
    // Replace mode drops whatever list the property held; the length counts 32-bit items, not
    // bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(N), atoms.data());
}

}  // namespace

void makeDock(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* const connection = x11->connection();
    // Qt has written its own window type when it made the window; the dock
    // type replaces it. Qt adds its states to ours when it maps the window.
    const auto id = static_cast<xcb_window_t>(window.winId());

    setAtoms(connection, id, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
             std::array{internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK")});
    // Window managers read this property when the window is mapped; afterwards a state is changed
    // by a client message instead. That is why the dock must be set up before the first show.
    setAtoms(connection, id, internAtom(connection, "_NET_WM_STATE"),
             std::array{internAtom(connection, "_NET_WM_STATE_ABOVE"),
                        internAtom(connection, "_NET_WM_STATE_STICKY"),
                        internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                        internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")});
    // EWMH reserves this desktop number for a window shown on all desktops.
    const std::uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        internAtom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    xcb_flush(connection);
}

void takeFocus(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // A window that bypasses the window manager is not given the focus by it, so only such windows
    // ask the server directly. The X server refuses the focus to a window that is not viewable,
    // hence the visibility test.
    if (!window.isVisible() || !window.windowFlags().testFlag(Qt::X11BypassWindowManagerHint)) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    // Should the window vanish while focused, the focus goes to its parent.
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
}

bool reportsFocusLossLate() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace quorel::x11
