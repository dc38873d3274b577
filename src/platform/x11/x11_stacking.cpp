/*
 * Keeps one window below another in the X server's stacking order. stackUnder compares the two
 * once and restacks only when the order is wrong; KeptUnder calls it when it is made and again
 * when a configure or map event for one of the root's children arrives. Those events come from a
 * selection on the root that the KeptUnder objects share, counted in rootWatchers, so its
 * increments and decrements have to stay paired.
 */
#include "platform/x11/x11_stacking.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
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
    // Climbs one parent per round trip: a window inside a frame that is the root's child gives the
    // frame after one step.
    for (;;) {
        const Owned<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
            &std::free);
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

// The root's children's changes, asked for by the keepers alive: the first
// selects them, the last one gone deselects them.
int rootWatchers = 0;

void selectRootChildren(xcb_connection_t* connection, xcb_window_t root, bool select) {
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root),
                                        nullptr),
        &std::free);
    if (!attributes) return;
    // Setting an event mask replaces this client's whole selection on the window, so the new one
    // starts from the bits already there, Qt's among them.
    std::uint32_t mask = attributes->your_event_mask;
    if (select)
        mask |= XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    else
        mask &= ~std::uint32_t{XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    if (mask != attributes->your_event_mask)
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

}  // namespace

void stackUnder(QWidget& lower, QWidget& upper) {
    // winId() would create a native window for a widget that has none, so both are checked before
    // it is called.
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
    // The lower window is looked up by its own id, not its frame's: if a window manager has framed
    // it, it is not among the root's children and nothing is moved.
    const xcb_window_t* lowerAt = std::find(children, end, lowerId);
    const xcb_window_t* upperAt = std::find(children, end, upperTop);
    // With children {upper, other, lower} the positions are 2 for lower and 0 for upper, and the
    // request is sent; with {lower, upper} it is not. A restack brings a new configure event, so
    // stopping here also keeps the filter from answering itself endlessly.
    if (lowerAt == end || upperAt == end || lowerAt < upperAt) return;
    const std::uint32_t values[] = {upperTop, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, lowerId,
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(connection);
}

KeptUnder::KeptUnder(QWidget& lower, QWidget& upper)
    : connection_(connectionOrNull()), lower_(&lower), upper_(&upper) {
    if (connection_ == nullptr) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // Selected before the first keep(), so that a change made by others after that check is still
    // reported.
    if (rootWatchers++ == 0) selectRootChildren(connection_, root_, true);
    QCoreApplication::instance()->installNativeEventFilter(this);
    keep();
}

KeptUnder::~KeptUnder() {
    if (connection_ == nullptr) return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (--rootWatchers == 0) selectRootChildren(connection_, root_, false);
}

void KeptUnder::keep() {
    if (lower_ && upper_ && lower_->isVisible() && upper_->isVisible())
        stackUnder(*lower_, *upper_);
}

bool KeptUnder::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t reportedTo = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE;
    switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            reportedTo = e->event;
            window = e->window;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            reportedTo = e->event;
            window = e->window;
            break;
        }
        default:
            return false;
    }
    // Only reports made through the root's selection are taken; a window's own notification names
    // that window in `event` and goes on to Qt.
    if (reportedTo != root_ || window == root_) return false;
    // The panel's own step down tells of itself too.
    if (!lower_ || window != static_cast<xcb_window_t>(lower_->internalWinId())) keep();
    // Qt asked for none of the root's children's changes (it reads a
    // change of the root's own configuration as one of the monitors).
    return true;
}

}  // namespace quorel::x11
