/*
 * Judges the X server by the error state of a fresh connection.
 */
#include "platform/x11/display_probe.h"

#include <xcb/xcb.h>

namespace quorel::x11 {

bool serverAnswers() {
    xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    // A failed connection needs this too: xcb_connect never returns null.
    xcb_disconnect(connection);
    return answers;
}

}  // namespace quorel::x11
