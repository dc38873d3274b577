/* Clicks at a point through the X test extension and reports, in
 * milliseconds from the click, when the first new top-level window that is
 * not `ignore_title` was mapped and when it came to rest (its last move or
 * resize, once none came for `settle_ms`). One line: "MAP REST STEPS".
 *
 * usage: slide_probe X Y BUTTON [SETTLE_MS]
 *        slide_probe --signal PID [SETTLE_MS]   the trigger is SIGUSR1 to PID
 *                                               (how a resident jgmenu is shown)
 */
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <sys/uio.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_extension_t xtest = {"XTEST", 0};

/* XTEST FakeInput: type, detail, time, root, x, y. */
static void fake_input(xcb_connection_t *c, uint8_t type, uint8_t detail, xcb_window_t root,
                       int16_t x, int16_t y) {
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint8_t type, detail;
        uint16_t pad0;
        uint32_t time, root, pad1[2];
        int16_t x, y;
        uint8_t pad2[7], device;
    } request;
    memset(&request, 0, sizeof request);
    request.type = type;
    request.detail = detail;
    request.root = root;
    request.x = x;
    request.y = y;
    struct iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = 0;
    parts[3].iov_len = -sizeof request & 3;
    xcb_protocol_request_t info = {1, &xtest, 2, 0};
    xcb_send_request(c, 0, parts + 2, &info);
}

int main(int argc, char **argv) {
    const int bySignal = argc >= 3 && strcmp(argv[1], "--signal") == 0;
    if (!bySignal && argc < 4) {
        fprintf(stderr, "usage: slide_probe X Y BUTTON [SETTLE_MS] | --signal PID [SETTLE_MS]\n");
        return 2;
    }
    const pid_t target = bySignal ? (pid_t)atoi(argv[2]) : 0;
    const int x = bySignal ? 0 : atoi(argv[1]), y = bySignal ? 0 : atoi(argv[2]);
    const int button = bySignal ? 0 : atoi(argv[3]);
    const int settleArg = bySignal ? 3 : 4;
    const double settle = argc > settleArg ? atof(argv[settleArg]) : 300.0;
    xcb_connection_t *c = xcb_connect(0, 0);
    if (xcb_connection_has_error(c)) return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    if (!bySignal) fake_input(c, 6 /* MotionNotify */, 0, root, (int16_t)x, (int16_t)y);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), 0));

    const double t0 = now_ms();
    if (bySignal) {
        kill(target, SIGUSR1);
    } else {
        fake_input(c, 4 /* ButtonPress */, (uint8_t)button, root, 0, 0);
        fake_input(c, 5 /* ButtonRelease */, (uint8_t)button, root, 0, 0);
        xcb_flush(c);
    }

    xcb_window_t panel = 0;
    double mapped = -1, rest = -1;
    int steps = 0;
    struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t *e;
        while ((e = xcb_poll_for_event(c)) != 0) {
            const double t = now_ms() - t0;
            switch (e->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: {
                xcb_map_notify_event_t *m = (xcb_map_notify_event_t *)e;
                if (panel == 0 && m->override_redirect) {
                    panel = m->window;
                    mapped = rest = t;
                }
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                xcb_configure_notify_event_t *n = (xcb_configure_notify_event_t *)e;
                if (panel != 0 && n->window == panel) {
                    rest = t;
                    ++steps;
                }
                break;
            }
            }
            free(e);
        }
        const double t = now_ms() - t0;
        if (t > 10000 || (panel != 0 && t - rest > settle)) break;
        poll(&fd, 1, 5);
    }
    if (panel == 0) {
        fprintf(stderr, "slide_probe: no window was mapped\n");
        return 1;
    }
    printf("%.1f %.1f %d\n", mapped, rest, steps);
    return 0;
}
