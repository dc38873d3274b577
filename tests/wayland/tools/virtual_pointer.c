/* A pointer for a compositor that has none (headless sway): one virtual
 * pointer (wlr-virtual-pointer-unstable-v1) for the whole session, driven by
 * lines read from a FIFO, each answered with "ok" on another FIFO once the
 * compositor has handled it:
 *   move X Y          the pointer to X, Y of the layout (absolute)
 *   press B / release B / click B   B is left, middle or right
 * Usage: virtual_pointer COMMANDS ANSWERS LAYOUT_WIDTH LAYOUT_HEIGHT */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct zwlr_virtual_pointer_manager_v1* manager;

static void announce(void* data, struct wl_registry* registry, uint32_t name,
                     const char* interface, uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void withdraw(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {announce, withdraw};

static uint32_t milliseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static uint32_t buttonCode(const char* name) {
    if (strcmp(name, "right") == 0) return BTN_RIGHT;
    if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
    return BTN_LEFT;
}

static void button(struct zwlr_virtual_pointer_v1* pointer, uint32_t code, uint32_t state) {
    zwlr_virtual_pointer_v1_button(pointer, milliseconds(), code, state);
    zwlr_virtual_pointer_v1_frame(pointer);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: virtual_pointer COMMANDS ANSWERS WIDTH HEIGHT\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        perror("virtual_pointer: no compositor");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (manager == NULL) {
        fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
    wl_display_roundtrip(display);
    const uint32_t width = (uint32_t)atoi(argv[3]);
    const uint32_t height = (uint32_t)atoi(argv[4]);
    FILE* commands = fopen(argv[1], "r");
    FILE* answers = fopen(argv[2], "w");
    if (commands == NULL || answers == NULL) {
        perror("virtual_pointer: FIFO");
        return 1;
    }
    char line[256];
    while (fgets(line, sizeof line, commands) != NULL) {
        unsigned x = 0;
        unsigned y = 0;
        char name[32] = "";
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, milliseconds(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (sscanf(line, "press %31s", name) == 1) {
            button(pointer, buttonCode(name), WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (sscanf(line, "release %31s", name) == 1) {
            button(pointer, buttonCode(name), WL_POINTER_BUTTON_STATE_RELEASED);
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        fputs("ok\n", answers);
        fflush(answers);
    }
    return 0;
}
