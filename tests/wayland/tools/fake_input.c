/* Input for KWin without devices (kwin_wayland --virtual): KWin's fake-input
 * protocol (org_kde_kwin_fake_input, version 4), driven by lines read from a
 * FIFO, each answered with "ok" on another FIFO once KWin has handled it:
 *   move X Y          the pointer to X, Y of the desktop (absolute)
 *   press B / release B   B is left, middle or right
 *   key CODE          a key (a Linux input event code) pressed and released
 *   down CODE / up CODE   a key pressed, or released, alone (a held Shift)
 * Usage: fake_input COMMANDS ANSWERS */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* input;

static void announce(void* data, struct wl_registry* registry, uint32_t name,
                     const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                 version < 4 ? version : 4);
}

static void withdraw(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {announce, withdraw};

static uint32_t buttonCode(const char* name) {
    if (strcmp(name, "right") == 0) return BTN_RIGHT;
    if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
    return BTN_LEFT;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fake_input COMMANDS ANSWERS\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        perror("fake_input: no compositor");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (input == NULL) {
        fprintf(stderr, "fake_input: the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "quorel tests", "to drive the program");
    wl_display_roundtrip(display);
    FILE* commands = fopen(argv[1], "r");
    FILE* answers = fopen(argv[2], "w");
    if (commands == NULL || answers == NULL) {
        perror("fake_input: FIFO");
        return 1;
    }
    char line[256];
    while (fgets(line, sizeof line, commands) != NULL) {
        unsigned x = 0;
        unsigned y = 0;
        unsigned code = 0;
        char name[32] = "";
        if (sscanf(line, "move %u %u", &x, &y) == 2) {
            org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int((int)x),
                                                            wl_fixed_from_int((int)y));
        } else if (sscanf(line, "press %31s", name) == 1) {
            org_kde_kwin_fake_input_button(input, buttonCode(name), WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (sscanf(line, "release %31s", name) == 1) {
            org_kde_kwin_fake_input_button(input, buttonCode(name), WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (sscanf(line, "down %u", &code) == 1) {
            org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        } else if (sscanf(line, "up %u", &code) == 1) {
            org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (sscanf(line, "key %u", &code) == 1) {
            org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        fputs("ok\n", answers);
        fflush(answers);
    }
    return 0;
}
