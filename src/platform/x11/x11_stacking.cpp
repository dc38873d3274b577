#include "platform/x11/x11_stacking.h"

#include <xcb/xcb.h>

#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/x11/x11_connection.h"

namespace quorel::x11 {

namespace {

// The window's ancestor among the root's children: the window manager's
// frame of it, or itself when it is not framed. Nothing when it is gone.
xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window) {
    for (;;) {
        const Owned<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
            &std::free);
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

}  // namespace

void stackUnder(QWidget& lower, QWidget& upper) {
    xcb_connection_t* const connection = connectionOrNull();
    if (connection == nullptr || !lower.testAttribute(Qt::WA_WState_Created) ||
        !upper.testAttribute(Qt::WA_WState_Created))
        return;
    const auto lowerId = static_cast<xcb_window_t>(lower.winId());
    const xcb_window_t upperTop = topLevelOf(connection, static_cast<xcb_window_t>(upper.winId()));
    if (upperTop == XCB_WINDOW_NONE || upperTop == lowerId) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree) return;
    // The root's children, bottom first.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    const xcb_window_t* lowerAt = std::find(children, end, lowerId);
    const xcb_window_t* upperAt = std::find(children, end, upperTop);
    if (lowerAt == end || upperAt == end || lowerAt < upperAt) return;
    const std::uint32_t values[] = {upperTop, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, lowerId,
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
}

}  // namespace quorel::x11
