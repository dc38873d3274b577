// time-to-map PROGRAM [ARGUMENT...]
//
// Starts the program on $DISPLAY and prints the milliseconds from its fork
// to the first window that it maps at the top level (a window manager's
// frame around it counts: the window is on the screen when its frame is).
// The program is then ended (SIGTERM to its process group, SIGKILL after a
// second) and the exit status is 0; 1 when nothing was mapped within 10 s.
// Run it on a display where nothing else maps windows meanwhile.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "start/program_clock.h"

using bench::Clock;
using bench::millisecondsSince;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: time-to-map PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "time-to-map: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: from here on every map at the top level is reported.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = bench::startProgram(argv + 1);
    if (child < 0) return 2;

    const int fd = xcb_get_file_descriptor(x);
    double mapped = -1;
    while (mapped < 0 && millisecondsSince(start) < 10000) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                   &std::free);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                mapped = millisecondsSince(start);
                break;
            }
        }
        if (mapped >= 0 || xcb_connection_has_error(x)) break;
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 50);
    }
    bench::stopProgram(child);
    xcb_disconnect(x);
    if (mapped < 0) {
        std::fprintf(stderr, "time-to-map: %s mapped no window within 10 s\n", argv[1]);
        return 1;
    }
    std::printf("%.1f\n", mapped);
    return 0;
}
