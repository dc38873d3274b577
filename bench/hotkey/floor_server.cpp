// floor-server SOCKET: the answering side of the key binding's floor
// (hotkey.sh). It keeps one window made and unmapped, listens on the Unix
// socket SOCKET, and for each connection reads one request, maps the window,
// answers "ok" and unmaps it again a little later: the least a resident
// program can do between a request and a window on the screen.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr, "usage: floor-server SOCKET\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "floor-server: cannot open the display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    const uint32_t overrideRedirect = 1;  // no window manager between the map and the screen
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    const char name[] = "floor";  // hotkey.sh waits for it to go by this name
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof name - 1, name);
    xcb_flush(x);

    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    ::unlink(argv[1]);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 8) != 0) {
        std::perror("floor-server: listen");
        return 2;
    }
    for (;;) {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        char request[64];
        if (::read(client, request, sizeof request) > 0) {
            xcb_map_window(x, window);
            xcb_flush(x);
            // A client the timer ended before it read the answer is no
            // reason to end: no SIGPIPE.
            (void)!::send(client, "ok\n", 3, MSG_NOSIGNAL);
        }
        ::close(client);
        ::usleep(50000);
        xcb_unmap_window(x, window);
        xcb_flush(x);
    }
}
