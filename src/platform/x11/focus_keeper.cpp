#include "platform/x11/focus_keeper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstdint>
#include <cstdlib>

#include "platform/x11/x11_connection.h"

namespace quorel::x11 {

namespace {

// A window manager answers within milliseconds; one that does not keep the
// property is not waited for long.
constexpr int kAnswerBoundMs = 200;

// EWMH: a pager's request (source 2) is carried out as asked, without the
// window manager's focus-stealing rules, which a program's own request meets.
constexpr std::uint32_t kSourcePager = 2;

// A window that is gone makes an error, which is the answer here, not a
// fault to report.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error),
                                                &std::free);
    std::free(error);
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_get_property_cookie_t askWindowProperty(xcb_connection_t* connection, xcb_window_t window,
                                            xcb_atom_t property) {
    return xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1);
}

}  // namespace

FocusKeeper::FocusKeeper() : connection_(connectionOrNull()) {
    bound_ = new QTimer(this);
    bound_->setSingleShot(true);
    bound_->setInterval(kAnswerBoundMs);
    QObject::connect(bound_, &QTimer::timeout, this, [this] { endWait(); });
    if (connection_ == nullptr) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const auto atoms =
        internAtoms<2>(connection_, {"_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK"});
    activeAtom_ = atoms[0];
    checkAtom_ = atoms[1];
    watchRoot();
    // The window that had the keyboard when the program started: the About
    // box, or the strip the start activates, took it from there.
    const Keyboard now = keyboardNow();
    if (now.holder == Holder::Other) lastOther_ = now.window;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FocusKeeper::~FocusKeeper() {
    if (connection_ != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void FocusKeeper::setHome(QWidget& home) { home_ = &home; }

// The changes of the active window come as PropertyNotify on the root, which
// needs the program's own selection there; what Qt selected is kept.
void FocusKeeper::watchRoot() {
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_),
                                        nullptr),
        &std::free);
    if (!attributes) return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (mask != attributes->your_event_mask)
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

void FocusKeeper::keyboardTaken() {
    if (connection_ == nullptr) return;
    // Read before anything that ends the handler's turn forgets it.
    const xcb_window_t handedBack = handedBackTo_;
    // A keyboard given back just before (a trigger closes a showing panel and
    // shows it again; a command that does not start brings it back) has had
    // the window manager's answer: the window goes behind it, and what shows
    // again comes after it.
    finishTake();
    // Handed back in this same handler: the keyboard is that window's, even
    // while the window manager still moves it there (the focus on the root,
    // on a window of its own, or on the strip it activates at the click).
    retakeFrom_ = handedBack;
    // Asked now, before the window that takes the keyboard is shown; the
    // answer is read once the handler has returned, so that the window is
    // mapped without waiting for it.
    asked_ = askKeyboard();
    takePending_ = true;
    QTimer::singleShot(0, this, [this] { finishTake(); });
}

void FocusKeeper::finishTake() {
    if (!takePending_) return;
    takePending_ = false;
    const Keyboard now = keyboardFrom(asked_);
    switch (now.holder) {
        case Holder::Other:
            takenFrom_ = now.window;
            programChoseKeyboard_ = false;
            break;
        case Holder::Nobody:
            takenFrom_ = XCB_WINDOW_NONE;
            if (retakeFrom_ != XCB_WINDOW_NONE && isShown(retakeFrom_)) takenFrom_ = retakeFrom_;
            break;
        case Holder::Program:
            if (takenFrom_ == XCB_WINDOW_NONE && retakeFrom_ != XCB_WINDOW_NONE &&
                isShown(retakeFrom_)) {
                takenFrom_ = retakeFrom_;
                break;
            }
            // The window manager may have activated the strip on its own
            // (at start, or at the click that is being handled): the
            // keyboard then still belongs to the program the user was in.
            if (takenFrom_ == XCB_WINDOW_NONE && !programChoseKeyboard_ &&
                lastOther_ != XCB_WINDOW_NONE && isShown(lastOther_))
                takenFrom_ = lastOther_;
            break;
    }
}

bool FocusKeeper::keyboardReleased() {
    if (connection_ == nullptr) return false;
    finishTake();
    if (takenFrom_ == XCB_WINDOW_NONE) {
        programChoseKeyboard_ = true;
        focusHomeWhileActive();
        return false;
    }
    const Keyboard now = keyboardNow();
    if (now.holder == Holder::Other) {
        // Another window was activated meanwhile: it keeps the keyboard.
        takenFrom_ = XCB_WINDOW_NONE;
        return true;
    }
    if (!isShown(takenFrom_)) {
        // That window has gone meanwhile.
        takenFrom_ = XCB_WINDOW_NONE;
        programChoseKeyboard_ = true;
        focusHomeWhileActive();
        return false;
    }
    handBack();
    return true;
}

// The strip keeps the keyboard: a window manager that still names it active
// takes the activation the strip asks for as one already done (icewm), and
// the focus, dropped to the root when the program's window goes, lands on a
// window of the window manager's own. So it goes to the strip first, while
// the program still has it.
void FocusKeeper::focusHomeWhileActive() {
    if (!home_ || !home_->isVisible() || focusedProgramWindow() == nullptr || !windowManagerRuns())
        return;
    const auto home = static_cast<xcb_window_t>(home_->winId());
    if (activeWindow() != home) return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, home, lastTime_);
    xcb_flush(connection_);
}

bool FocusKeeper::keyboardFreeAtStart() {
    if (connection_ == nullptr) return true;
    const Keyboard now = keyboardNow();
    if (now.holder == Holder::Other) return false;
    if (now.holder == Holder::Program && !programChoseKeyboard_ && lastOther_ != XCB_WINDOW_NONE &&
        isShown(lastOther_)) {
        takenFrom_ = lastOther_;
        handBack();
        return false;
    }
    return true;
}

// Before the program's window goes: a window manager that sees the focused
// window go first hands the focus to a window of its own choosing.
void FocusKeeper::handBack() {
    const xcb_window_t to = takenFrom_;
    takenFrom_ = XCB_WINDOW_NONE;
    if (to == XCB_WINDOW_NONE) return;
    // A window manager that still names that window active (it never saw the
    // focus go to the panel, which it does not manage) takes the request for
    // one already done: the focus goes there directly.
    if (windowManagerRuns() && activeWindow() != to) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = activeAtom_;
        message.data.data32[0] = kSourcePager;
        message.data.data32[1] = lastTime_;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
        // The program's window goes once the window manager has moved the
        // focus: a window that goes while it holds the focus drops it to the
        // root at that moment, and the window manager's request, which
        // carries the earlier time of the user's key, would then come too
        // late for the server to carry out (xfwm4 under load).
        awaitActiveWindow(XCB_WINDOW_NONE, to, true);
    } else {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, to, lastTime_);
    }
    xcb_flush(connection_);
    // Remembered for the rest of this handler: a take that follows it (a
    // trigger that closes the panel and shows it again) takes from that window.
    if (handedBackTo_ == XCB_WINDOW_NONE)
        QTimer::singleShot(0, this, [this] { handedBackTo_ = XCB_WINDOW_NONE; });
    handedBackTo_ = to;
}

DialogFocus FocusKeeper::dialogOpening() {
    DialogFocus focus;
    focus.window = QApplication::activeWindow();
    if (!focus.window && returning_ && returning_->isVisible()) focus.window = returning_;
    return focus;
}

void FocusKeeper::dialogClosing(QWidget& dialog, DialogFocus& focus) {
    if (focus.given) return;
    focus.given = true;
    if (!focus.window || !focus.window->isVisible()) {
        // The window the dialog came from has gone: the keyboard goes back to
        // the program it was taken from, before the dialog goes.
        if (connection_ == nullptr || takenFrom_ == XCB_WINDOW_NONE ||
            !dialog.testAttribute(Qt::WA_WState_Created))
            return;
        if (!isShown(takenFrom_)) {
            takenFrom_ = XCB_WINDOW_NONE;
            return;
        }
        const auto from = static_cast<xcb_window_t>(dialog.winId());
        const xcb_window_t to = takenFrom_;
        handBack();
        awaitActiveWindow(from, to, true);
        return;
    }
    returning_ = focus.window;
    focus.window->activateWindow();
    const bool managed = !focus.window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    QWidget* const focusTo =
        managed || !home_ || !home_->isVisible() ? focus.window.data() : home_.data();
    if (connection_ != nullptr && focusTo->isVisible()) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT,
                            static_cast<xcb_window_t>(focusTo->winId()), XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    awaitActiveWindow(static_cast<xcb_window_t>(dialog.winId()),
                      static_cast<xcb_window_t>(focusTo->winId()),
                      !focusTo->windowFlags().testFlag(Qt::X11BypassWindowManagerHint),
                      focusTo != focus.window.data());
    if (focusTo != focus.window.data()) {
        // The strip had the focus while the dialog was still there (Qt was
        // not told, see nativeEventFilter); once the dialog has gone, the
        // window it came from gets the focus.
        afterHandOver([this, window = focus.window] {
            QTimer::singleShot(0, this, [this, window] {
                if (!window || !window->isVisible() || QApplication::activeModalWidget() != nullptr)
                    return;
                window->activateWindow();
                if (connection_ == nullptr) return;
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT,
                                    static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
                xcb_flush(connection_);
            });
        });
    }
}

void FocusKeeper::handedTo(QWidget& window) { returning_ = &window; }

void FocusKeeper::removeManagedWindow(QWidget& window, const std::function<void()>& remove) {
    QPointer<QWidget> holder =
        connection_ == nullptr || !window.isVisible() ? nullptr : focusedProgramWindow();
    if (!holder || holder == &window ||
        !holder->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) || !home_ ||
        home_ == &window || !home_->isVisible() || !windowManagerRuns()) {
        remove();
        return;
    }
    const auto home = static_cast<xcb_window_t>(home_->winId());
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, home, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    // Qt does not hear of the strip's focus (see nativeEventFilter): for it
    // the holder keeps the focus throughout.
    awaitActiveWindow(XCB_WINDOW_NONE, home, true, true);
    afterHandOver([this, remove, holder] {
        remove();
        // Asked after the window's end, which the window manager so sees while
        // the strip has the focus.
        if (holder && holder->isVisible()) {
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT,
                                static_cast<xcb_window_t>(holder->winId()), XCB_CURRENT_TIME);
            xcb_flush(connection_);
        }
    });
}

void FocusKeeper::awaitActive(QWidget& from, QWidget& to) {
    if (connection_ == nullptr || !from.testAttribute(Qt::WA_WState_Created)) return;
    awaitActiveWindow(static_cast<xcb_window_t>(from.winId()),
                      static_cast<xcb_window_t>(to.winId()),
                      !to.windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
}

void FocusKeeper::awaitActiveWindow(xcb_window_t from, xcb_window_t to, bool toManaged,
                                    bool holdFocusEvents) {
    if (connection_ == nullptr) return;
    if (wait_) {
        // One wait at a time: this one is judged once the one before has
        // its answer, and what is asked after it waits behind it.
        afterWait_.emplace_back([this, from, to, toManaged, holdFocusEvents] {
            awaitActiveWindow(from, to, toManaged, holdFocusEvents);
        });
        return;
    }
    const xcb_window_t active = activeWindow();
    if (active == to || (from != XCB_WINDOW_NONE && active != from)) return;
    // The window manager's answer comes as a change of the property
    // (nativeEventFilter), or the bound passes.
    wait_ = Wait{from, to, toManaged, holdFocusEvents, false};
    bound_->start();
}

void FocusKeeper::afterHandOver(std::function<void()> then) {
    if (!wait_ && afterWait_.empty()) {
        then();
        return;
    }
    afterWait_.push_back(std::move(then));
}

void FocusKeeper::endWait() {
    if (!wait_) return;
    wait_.reset();
    bound_->stop();
    // A step may start another wait: the rest then waits behind it.
    while (!wait_ && !afterWait_.empty()) {
        const std::function<void()> next = std::move(afterWait_.front());
        afterWait_.pop_front();
        next();
    }
}

bool FocusKeeper::nativeEventFilter(const QByteArray& eventType, void* message,
                                    qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    noteTime(*event);
    const auto type = event->response_type & 0x7f;
    if (wait_ && wait_->holdFocusEvents && (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT)) {
        // Told that the strip has the focus while the dialog is still up, Qt
        // would ask the window manager to activate the dialog again, which
        // blocks the strip; it hears of the focus once the dialog is gone.
        // Told so while a managed window goes, the strip would hand the
        // focus on to the panel before that window has gone.
        return true;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root_ && e->atom == activeAtom_) noteActiveWindowChanged();
    }
    return false;
}

void FocusKeeper::noteTime(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            lastTime_ = reinterpret_cast<const xcb_key_press_event_t&>(event).time;
            break;
        case XCB_PROPERTY_NOTIFY:
            lastTime_ = reinterpret_cast<const xcb_property_notify_event_t&>(event).time;
            break;
        default:
            break;
    }
}

void FocusKeeper::noteActiveWindowChanged() {
    const xcb_window_t active = activeWindow();
    if (active != XCB_WINDOW_NONE && !isProgramWindow(active)) {
        lastOther_ = active;
        programChoseKeyboard_ = false;
    }
    if (wait_ && !wait_->answered &&
        (wait_->toManaged ? active == wait_->to
                          : wait_->from != XCB_WINDOW_NONE && active != wait_->from)) {
        // What waited runs from the event loop, not inside Qt's reading of
        // the X server's events.
        wait_->answered = true;
        QTimer::singleShot(0, this, [this] {
            if (wait_ && wait_->answered) endWait();
        });
    }
}

// One round trip asks for all three; a second one checks the window
// manager's own window when its answer counts.
FocusKeeper::Keyboard FocusKeeper::keyboardNow() { return keyboardFrom(askKeyboard()); }

FocusKeeper::KeyboardAsked FocusKeeper::askKeyboard() {
    return {xcb_get_input_focus(connection_), askWindowProperty(connection_, root_, activeAtom_),
            askWindowProperty(connection_, root_, checkAtom_)};
}

FocusKeeper::Keyboard FocusKeeper::keyboardFrom(const KeyboardAsked& asked) {
    const Owned<xcb_get_input_focus_reply_t> focusReply(
        xcb_get_input_focus_reply(connection_, asked.focus, nullptr), &std::free);
    const xcb_window_t active = windowProperty(connection_, asked.active);
    const xcb_window_t check = windowProperty(connection_, asked.check);
    const xcb_window_t focus = focusReply ? focusReply->focus : xcb_window_t{XCB_WINDOW_NONE};
    if (isProgramWindow(focus)) return {Holder::Program, XCB_WINDOW_NONE};
    if (focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root_)
        return {Holder::Nobody, XCB_WINDOW_NONE};
    // A window manager that names no active window has the keyboard parked
    // on a window of its own (xfwm4 does so): nobody's.
    if (active == XCB_WINDOW_NONE && windowManagerRuns(check))
        return {Holder::Nobody, XCB_WINDOW_NONE};
    // The window manager names the client window, which its request takes;
    // the focus may lie on a frame or a child of it. Naming the program's
    // window, it is still moving the focus there (xfwm4 parks it on a window
    // of its own meanwhile): no other program's window has it.
    // One that names a window no longer shown (gone while it had the focus)
    // has not named the next yet: nobody's.
    if (active != XCB_WINDOW_NONE && windowManagerRuns(check)) {
        if (isProgramWindow(active)) return {Holder::Program, XCB_WINDOW_NONE};
        if (!isShown(active)) return {Holder::Nobody, XCB_WINDOW_NONE};
        return {Holder::Other, active};
    }
    return {Holder::Other, focus};
}

xcb_window_t FocusKeeper::activeWindow() {
    return windowProperty(connection_, askWindowProperty(connection_, root_, activeAtom_));
}

// EWMH: a running window manager names a window of its own on the root,
// which names itself the same way; one that has ended leaves the root's
// property behind, naming a window that is gone.
bool FocusKeeper::windowManagerRuns() {
    return windowManagerRuns(
        windowProperty(connection_, askWindowProperty(connection_, root_, checkAtom_)));
}

bool FocusKeeper::windowManagerRuns(xcb_window_t check) {
    if (check == XCB_WINDOW_NONE) return false;
    return windowProperty(connection_, askWindowProperty(connection_, check, checkAtom_)) == check;
}

bool FocusKeeper::isProgramWindow(xcb_window_t window) const {
    if (window == XCB_WINDOW_NONE) return false;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() == window) return true;
    return false;
}

QWidget* FocusKeeper::focusedProgramWindow() {
    const Owned<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
        &std::free);
    if (!reply || reply->focus == XCB_WINDOW_NONE) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() == reply->focus) return widget;
    return nullptr;
}

bool FocusKeeper::isShown(xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window),
                                        &error),
        &std::free);
    std::free(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace quorel::x11
