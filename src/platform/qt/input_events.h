#pragma once
// The input vocabulary of the forms' handlers, and its reading from Qt's
// events: the strip, the panel's list and the About box all convert here.

#include <QtCore/qnamespace.h>

#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace quorel {

// The keys and mouse buttons held during a mouse event.
struct ShiftState {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool left = false;  // buttons still held, the one of the event excluded
    bool right = false;
    bool middle = false;
    bool empty() const { return !shift && !alt && !ctrl && !left && !right && !middle; }
};

enum class MouseButton { Left, Right, Middle };

// The button of a press or release; nothing for buttons the handlers know no name for.
std::optional<MouseButton> mouseButtonOf(const QMouseEvent& event);

// The modifiers and the other buttons held during the event.
ShiftState shiftStateOf(const QMouseEvent& event);
// The same from the modifiers and the buttons held (a wheel turn has no button of its own).
ShiftState shiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons held);

// The character a key press types: Enter 13, Esc 27, otherwise the first
// byte of the typed text; nothing when the key types nothing (Shift, an arrow).
std::optional<char> typedCharacter(const QKeyEvent& event);

}  // namespace quorel
