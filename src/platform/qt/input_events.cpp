/*
 * Turns Qt's mouse and key events into the forms' own types. The mouse event's shift state is
 * reduced to modifiers and held buttons, which the second overload then fills in.
 */
#include "platform/qt/input_events.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quorel {

std::optional<MouseButton> mouseButtonOf(const QMouseEvent& event) {
    switch (event.button()) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

ShiftState shiftStateOf(const QMouseEvent& event) {
    // On a press, buttons() already includes the pressed button, so it is masked out: a left press
    // while right is held reports right alone.
    return shiftStateOf(event.modifiers(), event.buttons() & ~event.button());
}

ShiftState shiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons held) {
    ShiftState s;
    s.shift = mods.testFlag(Qt::ShiftModifier);
    s.alt = mods.testFlag(Qt::AltModifier);
    s.ctrl = mods.testFlag(Qt::ControlModifier);
    s.left = held.testFlag(Qt::LeftButton);
    s.right = held.testFlag(Qt::RightButton);
    s.middle = held.testFlag(Qt::MiddleButton);
    return s;
}

std::optional<char> typedCharacter(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return char{13};
        case Qt::Key_Escape:
            return char{27};
        default:
            break;
    }
    const QByteArray text = event.text().toUtf8();
    if (text.isEmpty()) return std::nullopt;
    // A character beyond ASCII gives its lead byte alone: é is C3 A9 in UTF-8 and returns C3.
    return text.at(0);
}

}  // namespace quorel
