#include "platform/wayland/keyboard_focus.h"

#include <unistd.h>

#include <utility>

#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

struct Follower {
    wl_keyboard* keyboard = nullptr;
    std::function<void(wl_surface*)> left;
};

Follower& follower() {
    static Follower one;
    return one;
}

void keymap(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*format*/, int32_t fd,
            uint32_t /*size*/) {
    // Qt's keyboard reads the keymap; this one only follows the focus.
    ::close(fd);
}
void enter(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, wl_surface* /*surface*/,
           wl_array* /*keys*/) {}
void leave(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, wl_surface* surface) {
    if (surface != nullptr && follower().left) follower().left(surface);
}
void key(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/, uint32_t /*time*/,
         uint32_t /*key*/, uint32_t /*state*/) {}
void modifiers(void* /*data*/, wl_keyboard* /*keyboard*/, uint32_t /*serial*/,
               uint32_t /*depressed*/, uint32_t /*latched*/, uint32_t /*locked*/,
               uint32_t /*group*/) {}
void repeatInfo(void* /*data*/, wl_keyboard* /*keyboard*/, int32_t /*rate*/, int32_t /*delay*/) {}

constexpr wl_keyboard_listener kKeyboardListener = {keymap, enter,     leave,
                                                    key,    modifiers, repeatInfo};

void capabilities(void* /*data*/, wl_seat* seat, uint32_t capabilities) {
    Follower& self = follower();
    const bool has = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has && self.keyboard == nullptr) {
        self.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self.keyboard, &kKeyboardListener, nullptr);
    } else if (!has && self.keyboard != nullptr) {
        if (wl_keyboard_get_version(self.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(self.keyboard);
        else
            wl_keyboard_destroy(self.keyboard);
        self.keyboard = nullptr;
    }
}
void name(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

constexpr wl_seat_listener kSeatListener = {capabilities, name};

}  // namespace

void followKeyboardFocus(wl_seat* seat) { wl_seat_add_listener(seat, &kSeatListener, nullptr); }

void watchKeyboardLeaving(std::function<void(wl_surface*)> left) {
    follower().left = std::move(left);
}

}  // namespace quorel::wayland
