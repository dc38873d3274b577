// Records the startup-notification messages sent to the root window: each
// message ("new: ID=... ", "remove: ID=...") on a line of its own, put
// together from its 20-byte pieces per sending window. Prints "ready" once
// it listens; with an argument, prints instead the X server's time now and
// ends (the time a property change of its own window is stamped with).
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// With an argument, main asks the server for one timestamp and ends; otherwise it selects events
// on the root window and joins client messages into lines until the connection breaks. Unfinished
// text sits in a map keyed by the window each message names, so messages whose pieces interleave
// stay apart. Atoms are created if absent, and a failed lookup gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

int printServerTime(xcb_connection_t* connection, const xcb_screen_t& screen) {
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Appending zero bytes leaves the text as it is but still raises a PropertyNotify, which
    // carries the server's time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    // Waiting for an event does not send buffered requests; without the flush the loop could wait
    // forever.
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            std::printf("%u\n", reinterpret_cast<xcb_property_notify_event_t*>(event)->time);
            std::free(event);
            return 0;
        }
        std::free(event);
    }
    return 1;
}

}  // namespace

int main(int argc, char** /*argv*/) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "startup_monitor: no X display\n");
        return 2;
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (argc > 1) return printServerTime(connection, screen);
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Startup messages are sent to the root with this mask, so selecting it brings them here; the
    // root's property events come too and are dropped below.
    xcb_change_window_attributes(connection, screen.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);
    std::map<xcb_window_t, std::string> pieces;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks an event sent by a client: 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                std::string& text = pieces[message->window];
                if (message->type == begin) text.clear();
                const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                // A full piece has no terminating zero, hence the bound of 20.
                const std::size_t length = strnlen(bytes, 20);
                text.append(bytes, length);
                // A zero within the piece ends the message: 45 characters come as 20, 20 and 5,
                // while 40 need a third piece of length 0.
                if (length < 20) {
                    std::printf("%s\n", text.c_str());
                    std::fflush(stdout);
                    pieces.erase(message->window);
                }
            }
        }
        std::free(event);
    }
    return 0;
}
