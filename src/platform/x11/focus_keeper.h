#pragma once
// Where the keyboard goes when the program's windows come and go: one keeper
// per program, owned by the X11 backend of the window system
// (x11_window_system.h), through which the forms reach it.
//
// Between programs. The panel and the About box take the keyboard from the
// window that had it (a terminal, say); when they go, it goes back there, as
// on a desktop where hiding a menu hands the activation back:
//
//   keeper.keyboardTaken();           // the panel or the box is about to show
//   ...
//   if (!keeper.keyboardReleased())   // it is about to hide
//       ... the program keeps the keyboard (the strip takes it)
//
// The window is remembered when the program takes the keyboard: the window
// manager's active window (_NET_ACTIVE_WINDOW), or the X input focus where no
// EWMH window manager runs. When the strip had the keyboard by the user's
// choice, or no window had it, nothing is remembered and the program keeps
// it. The keyboard goes back only while it is still the program's (or no
// one's): a window the user or the window manager activated meanwhile keeps
// it. It goes back before the program's window hides (a window manager that
// sees the focused window go picks another itself), so before a launched
// program's window is mapped, which then takes it as the window manager
// gives it. A panel shown again at once (a trigger on the strip closes and
// shows it; a command that does not start brings it back) shows once the
// window manager has answered the hand-back (afterHandOver).
//
// Within the program, modal dialogs. What the window managers do (openbox,
// xfwm4, icewm):
// - A managed window that is unmapped while it holds the X focus drops the
//   focus to the root (its revert-to), and the window manager then gives it
//   to the next window of its own focus order: another program. The panel
//   (not managed) and the strip (a dock) are never in that order.
// - xfwm4 hands the focus on whenever one of its clients goes while no
//   managed window has the focus, so a focus already moved to the panel is
//   taken from it too.
// - None of them moves the focus when the window that goes does not have it
//   while a managed window does; and each names the window that has it on
//   the root window (_NET_ACTIVE_WINDOW).
// So before a dialog is hidden the focus goes to a managed window of the
// program that is always there, the strip (the home window); once the window
// manager names the strip active (the keeper waits for that property's
// change, PropertyNotify on the root, or a bound), the dialog goes, and
// nothing moves the focus.
//
// Waiting. Every wait for the window manager's answer is a continuation: the
// step that would follow it (the window's going, the next menu) is handed to
// afterHandOver and runs from the event loop once the answer has come or the
// bound has passed, in the order asked; the handler that asked returns at once. The strip hands a
// focus it gets on to the showing panel. A window that is itself managed gets the focus directly.
//
// The same rule holds for the program's other managed windows: xfwm4 also
// hands the focus on when one of them goes while the panel (not managed) has
// it, and the panel then rolls up as for any other program's activation. A
// managed window that goes while the panel has the focus (a monitor's strip
// edge, when that monitor is removed) goes while the strip has it; the panel
// gets it back at once after.
//
// Where dialogs follow one another ("Text in menu:" then "Command:"), the
// next one is made before the X server has told the program where the focus
// went: the program has no active window at that moment. That dialog hands
// the focus to the window the one before handed it to (handedTo).
//
// Off the xcb platform every call does nothing, or what Qt does by itself.

#include <xcb/xcb.h>

#include <deque>
#include <functional>
#include <optional>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace quorel::x11 {

// Where a dialog gives the focus back when it closes.
struct DialogFocus {
    QPointer<QWidget> window;
    bool given = false;
};

class FocusKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    // Make it after the application object.
    FocusKeeper();
    ~FocusKeeper() override;
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

    // The program's managed window that is always shown (the strip).
    void setHome(QWidget& home);

    // --- the keyboard between programs ---
    // A window of the program is about to take the keyboard.
    void keyboardTaken();
    // The window of the program that has the keyboard is about to hide, and
    // none takes it in its place. True when the keyboard goes to another
    // program (back to the one it came from, or it is there already); false
    // when the program keeps it.
    bool keyboardReleased();
    // At start, once the strip is shown: whether no other program's window
    // has the keyboard. A window manager that gave the strip the focus as it
    // mapped it gives it back to the window that had it.
    bool keyboardFreeAtStart();

    // --- the focus within the program ---
    // A modal dialog opens: the window that has the focus now, or the one
    // it is on its way back to.
    DialogFocus dialogOpening();
    // Call before the dialog is hidden (see above); once is enough. The
    // dialog hides behind the answer (afterHandOver).
    void dialogClosing(QWidget& dialog, DialogFocus& focus);
    // The program itself handed the focus to `window`, which may not have it yet.
    void handedTo(QWidget& window);
    // A managed window of the program is about to go: `remove` hides or
    // destroys it. While a window of the program that is not managed has the
    // focus, the focus is on the strip while `remove` runs, and back after;
    // `remove` then runs once the window manager names the strip active.
    void removeManagedWindow(QWidget& window, const std::function<void()>& remove);
    // After the focus was moved from `from` to `to`: a hand-over that ends
    // once the window manager names `to` the active window, or at least no
    // longer `from` when `to` is not a window it manages, or after a moment
    // when it does neither. None when it names neither now.
    void awaitActive(QWidget& from, QWidget& to);

    // `then` runs once the hand-overs asked so far have their answers: at
    // once when none waits, otherwise from the event loop, in the order asked.
    void afterHandOver(std::function<void()> then);
    bool handingOver() const { return wait_.has_value(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    enum class Holder { Nobody, Program, Other };
    struct Keyboard {
        Holder holder = Holder::Nobody;
        xcb_window_t window = XCB_WINDOW_NONE;  // the other program's window
    };
    // The three requests that tell who has the keyboard, sent together.
    struct KeyboardAsked {
        xcb_get_input_focus_cookie_t focus{};
        xcb_get_property_cookie_t active{};
        xcb_get_property_cookie_t check{};
    };
    KeyboardAsked askKeyboard();
    Keyboard keyboardFrom(const KeyboardAsked& asked);
    Keyboard keyboardNow();
    void finishTake();
    bool windowManagerRuns();
    // `check`: the window the root names in _NET_SUPPORTING_WM_CHECK.
    bool windowManagerRuns(xcb_window_t check);
    xcb_window_t activeWindow();
    bool isProgramWindow(xcb_window_t window) const;
    // The program's window that has the X focus, if any.
    QWidget* focusedProgramWindow();
    bool isShown(xcb_window_t window);
    // Starts a wait for the window manager's answer (none when it is there).
    void awaitActiveWindow(xcb_window_t from, xcb_window_t to, bool toManaged,
                           bool holdFocusEvents = false);
    // The wait has its answer, or its bound passed: what waited runs.
    void endWait();
    void noteActiveWindowChanged();
    void handBack();
    void focusHomeWhileActive();
    void watchRoot();
    void noteTime(const xcb_generic_event_t& event);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t checkAtom_ = XCB_ATOM_NONE;
    // The server time of the last event seen: requests that move the focus
    // carry it, so that the server and window manager order them rightly.
    xcb_timestamp_t lastTime_ = XCB_CURRENT_TIME;

    QPointer<QWidget> home_;
    QPointer<QWidget> returning_;

    // The other program's window the keyboard goes back to; none while the
    // program keeps it.
    xcb_window_t takenFrom_ = XCB_WINDOW_NONE;
    // keyboardTaken's question, while its answer has not been read.
    KeyboardAsked asked_;
    bool takePending_ = false;
    // The window the keyboard was handed back to during the running handler.
    xcb_window_t handedBackTo_ = XCB_WINDOW_NONE;
    // That window, for the take that follows in the same handler.
    xcb_window_t retakeFrom_ = XCB_WINDOW_NONE;
    // The last other program's window the window manager named active, and
    // whether the program has had the keyboard by choice since (its own
    // release without a window to hand it to, or the user's).
    xcb_window_t lastOther_ = XCB_WINDOW_NONE;
    bool programChoseKeyboard_ = false;

    // The wait for the window manager's answer, while it runs.
    struct Wait {
        xcb_window_t from = XCB_WINDOW_NONE;
        xcb_window_t to = XCB_WINDOW_NONE;
        bool toManaged = false;
        bool holdFocusEvents = false;  // until the dialog is gone (see dialogClosing)
        bool answered = false;         // the answer came; what waits runs next turn
    };
    std::optional<Wait> wait_;
    QTimer* bound_ = nullptr;
    // The steps behind the wait, in the order asked.
    std::deque<std::function<void()>> afterWait_;
};

}  // namespace quorel::x11
