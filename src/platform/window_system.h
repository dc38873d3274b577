#pragma once
// What differs between window systems, behind one interface: the strip's
// edges and the menu panel as windows of their kind, the keyboard handed
// over to the program's windows and back, the program's dialogs opening and
// closing, and the monitor the user works on. One backend per window system (X11WindowSystem in
// platform/x11/, WaylandWindowSystem in platform/wayland/) owns that
// system's state; the start makes the one the
// display choice names (app/display_start.h), and the widget tests put a
// scripted one in its place (tests/widget/support/scripted_window_system.h).
//
// The windows are Qt's, named here only by declaration: the header includes
// nothing of Qt, X11 or Wayland.
//
// The keyboard between programs (each backend says what its system does):
//
//   windows.keyboardTaken();           // the panel or the About box is about to show
//   ...
//   if (!windows.keyboardReleased())   // it is about to hide
//       ... the program keeps the keyboard (the strip takes it)

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

class QWidget;

namespace quorel {

// How long a launch waits at most for its activation.
inline constexpr int kActivationBoundMs = 100;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // --- the strip and the panel ---
    // Makes a window a part of the strip, one pixel high on a monitor's top
    // edge, above every other window. Call before it is first shown.
    virtual void makeStripEdge(QWidget& edge) = 0;
    // After an edge's geometry was set: it lies over the top row of device
    // pixels of its monitor, the monitor's whole width.
    virtual void lieAlongTopEdge(QWidget& edge) = 0;
    // The strip's own window, always shown: where the focus rests between
    // the program's other windows.
    virtual void setHome(QWidget& strip) = 0;
    // An edge of a monitor that went is about to go: `remove` destroys it,
    // the keyboard staying where it is; it may run later, from the event
    // loop, once the window system has answered (afterHandOver).
    virtual void removeStripEdge(QWidget& edge, const std::function<void()>& remove) = 0;
    // Makes a window the menu panel, which places itself and takes the
    // keyboard while it shows. Call before it is first shown.
    virtual void makeMenuPanel(QWidget& panel) = 0;
    // `clicked` runs from the event loop when the user clicks outside the
    // showing panel where the window system keeps the keyboard on it, and
    // so reports no loss of activation. A later call replaces it.
    virtual void watchClicksElsewhere(std::function<void()> clicked) = 0;

    // --- the keyboard ---
    // A window of the program (the panel, the About box) is about to take
    // the keyboard from the window that has it.
    virtual void keyboardTaken() = 0;
    // The window of the program that has the keyboard is about to hide, and
    // none takes it in its place. True when the keyboard goes to another
    // program (back to the one it came from, or it is there already); false
    // when the program keeps it.
    virtual bool keyboardReleased() = 0;
    // The program itself handed the focus to `window`, which may not have it yet.
    virtual void handedTo(QWidget& window) = 0;
    // A shown window that places itself (the panel), just activated, gets
    // the keyboard now, whoever moved it since the last event the program saw.
    virtual void takeFocus(QWidget& window) = 0;
    // The focus goes from `from`, about to hide, to `to`, just activated;
    // the window system's answer is a hand-over (afterHandOver).
    virtual void moveFocus(QWidget& from, QWidget& to) = 0;
    // At start the strip takes the keyboard, as the program's main window
    // does, so that the keys 1 to 3 reach it, but only when no other
    // program's window has it (a session's start, a desktop with nothing
    // focused): a user typing in another program goes on typing there. True
    // when the strip takes it; Qt's activation is then the caller's.
    virtual bool stripTakesKeyboardAtStart(QWidget& strip) = 0;
    // Whether the panel shows with the keyboard its own, so that a loss of
    // activation reported meanwhile is the toolkit's passing state.
    virtual bool panelHoldsKeyboard(const QWidget& panel) = 0;
    // Whether a loss of the application's activation is reported only after
    // a pause in which the focus may come back.
    virtual bool reportsFocusLossLate() = 0;

    // --- the window system's answers ---
    // A hand-over (the keyboard released, a dialog closing, the focus moved)
    // may have to wait for the window system's answer before the window goes.
    // `then` runs once every hand-over asked so far has its answer, or its
    // bound has passed: at once when none waits, otherwise from the event
    // loop, in the order asked. Nothing waits inside a handler.
    virtual void afterHandOver(std::function<void()> then) = 0;
    // Whether a hand-over waits for its answer now.
    virtual bool handingOver() const = 0;

    // --- the program's modal dialogs ---
    // A dialog is made: the window its closing gives the focus back to (the
    // one that has the focus now, or the one it is on its way back to);
    // null when none.
    virtual QWidget* dialogOpening() = 0;
    // Once, before the dialog is hidden: the focus goes back to `cameFrom`,
    // what dialogOpening answered (to the program the keyboard was taken
    // from, when that window has gone meanwhile). The dialog hides once that
    // hand-over has its answer (afterHandOver).
    virtual void dialogClosing(QWidget& dialog, QWidget* cameFrom) = 0;
    // While the dialog shows, `owner` (the panel) lies under it; from
    // dialogHidden on, no more.
    virtual void dialogShown(QWidget& dialog, QWidget& owner) = 0;
    virtual void dialogHidden(QWidget& dialog) = 0;

    // --- a program the user starts ---
    // The user's click or key in `window` (the panel, still shown) chose a
    // program to start: `inputTime` is the toolkit's stamp of that input
    // event (the X server's time on X11), `name` what the user chose. A
    // desktop that keeps new windows from stealing the focus gives the
    // program's window the focus only when the launch passes that action on.
    // `ready` runs once with the activation for the launch: at once where the
    // window system makes it at once (X11); where it is asked for (Wayland),
    // later from the event loop, and with none when no answer came within
    // kActivationBoundMs or the window system has none to give.
    virtual void askActivation(QWidget& window, const std::string& name, std::uint64_t inputTime,
                               std::function<void(LaunchActivation)> ready) = 0;

    // --- the monitor the user works on ---
    // Handed to `found`: at once where the window system tells at once (the
    // monitor under the pointer on X11); where it does not (Wayland), later
    // from the event loop, once it has named the monitor, the primary one
    // when it names none. A call while an earlier one still waits replaces
    // it: only the latest `found` runs.
    virtual void findWorkScreen(std::function<void(ScreenArea)> found) = 0;
};

}  // namespace quorel
