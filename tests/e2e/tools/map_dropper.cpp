// Stands in for a window manager that is still starting up: it takes the
// root window's substructure redirection, as a window manager does, so that
// every map request comes to it, and drops each one. Prints "ready" once it
// holds the redirection and "dropped 0x..." for each request; ends on SIGTERM.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "map_dropper: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, xcb_change_window_attributes_checked(
                                          connection, root, XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    if (error) {
        std::fprintf(stderr, "map_dropper: another client redirects the root window\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_MAP_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_map_request_event_t*>(event);
            std::printf("dropped 0x%x\n", request->window);
            std::fflush(stdout);
        }
        std::free(event);
    }
    return 0;
}
