#pragma once
// A modal dialog gives the focus back to the window that had it when it
// opened, as a desktop does for a dialog's owner.
//
// What the window managers do, and what this relies on (seen with openbox,
// xfwm4 and icewm):
// - A managed window that is unmapped while it holds the X focus drops the
//   focus to the root (its revert-to), and the window manager then gives it
//   to the next window of its own focus order: another program. The panel
//   (not managed) and the strip (a dock) are never in that order.
// - xfwm4 hands the focus on whenever one of its clients goes while no
//   managed window has the focus, so a focus already moved to the panel is
//   taken from it too.
// - None of them moves the focus when the window that goes does not have
//   it while a managed window does; and each sees, from the focus events,
//   which of its windows has it (it then names that one on the root window,
//   _NET_ACTIVE_WINDOW).
// So the focus goes, before the dialog is hidden, to a managed window of
// the program that is always there, the strip; once the window manager
// names the strip active, the dialog goes, and nothing moves the focus. The
// strip hands a focus it gets on to the showing panel (TMainForm::changeEvent),
// as it does after a click on it. A window that is itself managed gets the
// focus directly.
//
// Where dialogs follow one another ("Text in menu:" then "Command:"), the
// next one is made before the X server has told the program where the focus
// went: the program has no active window at that moment. That dialog hands
// the focus to the window the one before handed it to. The same holds for a
// box shown just after the panel went and handed the focus to the strip
// (handedTo): without it the window manager would give the focus to another
// program when the box goes, and take it from the panel that comes back.
//
// A message box hides from its button's click without passing through
// done() (Qt 6.4), so it gives the focus back when its button is clicked.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <type_traits>
#include <utility>

#include "platform/x11/x11_window_hints.h"

namespace quorel {

class FocusReturn {
public:
    // Remembers the window that has the focus now, or the one it is on its
    // way back to.
    void capture() {
        given_ = false;
        window_ = QApplication::activeWindow();
        if (!window_ && returning() && returning()->isVisible()) window_ = returning();
    }
    // Call before the dialog is hidden (see above); once is enough.
    void giveBack(QWidget& dialog) {
        if (given_) return;
        given_ = true;
        if (!window_ || !window_->isVisible()) return;
        returning() = window_;
        window_->activateWindow();
        const bool managed = !window_->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
        QWidget* const focusTo =
            managed || !owner() || !owner()->isVisible() ? window_.data() : owner().data();
        x11::focusNow(*focusTo);
        x11::awaitActive(dialog, *focusTo);
    }

    // The program's managed window that is always shown (the strip).
    static void setOwner(QWidget& window) { owner() = &window; }
    // The program itself handed the focus to `window`, which may not have it
    // yet.
    static void handedTo(QWidget& window) { returning() = &window; }

private:
    static QPointer<QWidget>& owner() {
        static QPointer<QWidget> window;
        return window;
    }
    static QPointer<QWidget>& returning() {
        static QPointer<QWidget> window;
        return window;
    }
    QPointer<QWidget> window_;
    bool given_ = false;
};

// A dialog class whose closing gives the focus back to where it was when the
// dialog was made.
template <class Dialog>
class FocusReturningDialog : public Dialog {
public:
    template <class... Args>
    explicit FocusReturningDialog(Args&&... args) : Dialog(std::forward<Args>(args)...) {
        focus_.capture();
        if constexpr (std::is_base_of_v<QMessageBox, Dialog>) {
            QObject::connect(this, &QMessageBox::buttonClicked, this,
                             [this] { focus_.giveBack(*this); });
        }
    }
    void done(int result) override {
        focus_.giveBack(*this);
        Dialog::done(result);
    }

private:
    FocusReturn focus_;
};

}  // namespace quorel
