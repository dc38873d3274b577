#pragma once
// Driving the session as a user does, through the X test extension
// (xdotool): the pointer, the buttons, the keyboard, and the window manager's
// activation and maximising of a window. Each call throws std::runtime_error
// when its tool fails.

#include <string>
#include <vector>

#include "e2e/support/windows.h"
#include "e2e/support/x_session.h"

namespace quorel::e2e {

enum class Button { Left = 1, Middle = 2, Right = 3 };

void mouseMove(const XSession& x, int screenX, int screenY);
// Moves the pointer to (screenX, screenY) and clicks there, holding the
// modifiers ("shift", "ctrl", "alt") around the click.
void click(const XSession& x, int screenX, int screenY, Button button,
           const std::vector<std::string>& modifiers = {});
// Presses and releases the button where the pointer is.
void press(const XSession& x, Button button);
void release(const XSession& x, Button button);
// Key presses into the focused window, as xdotool names them: "Escape",
// "Return", "1", "plus", "shift+Insert"; several separated by blanks.
void key(const XSession& x, const std::string& keys);
// Types the text into the focused window, character by character.
void typeText(const XSession& x, const std::string& text);
// Asks the window manager to activate the window (raise it and give it the
// focus), and waits until it is active and has the keyboard focus.
void activate(const XSession& x, WindowId window);
// Asks the window manager to maximise the window in both directions.
void maximize(const XSession& x, WindowId window);

}  // namespace quorel::e2e
