#pragma once
// A modal dialog gives the focus back to the window that had it when it
// opened, as a desktop does for a dialog's owner.
//
// What the window managers do, and what this relies on (seen with openbox,
// xfwm4 and icewm):
// - The panel is not managed, so no window manager will hand the focus back
//   to it when a dialog closes. A managed window that is unmapped while it
//   holds the X focus drops the focus to the root (its revert-to), and the
//   window manager then gives it to the next window of its own focus order:
//   another program. The panel and the strip (a dock) are never in that order.
// - A focus that has left the dialog for the panel before the dialog is
//   unmapped stays there: the window manager only sees its client lose the
//   focus to a window it does not manage, and leaves it so.
// So the focus moves to the window first, and the dialog goes after.
//
// Where dialogs follow one another ("Text in menu:" then "Command:"), the
// next one is made before the X server has told the program that the focus
// is back on the panel: the program has no active window at that moment.
// That dialog hands the focus to the window the one before handed it to.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "platform/qt/x11_window_hints.h"

namespace quorel {

class FocusReturn {
public:
    // Remembers the window that has the focus now, or the one it is on its
    // way back to.
    void capture() {
        window_ = QApplication::activeWindow();
        if (!window_ && returning() && returning()->isVisible()) window_ = returning();
    }
    // Call before the dialog is hidden (see above).
    void giveBack() const {
        if (!window_ || !window_->isVisible()) return;
        returning() = window_;
        window_->activateWindow();
        x11::takeFocus(*window_);
    }

private:
    static QPointer<QWidget>& returning() {
        static QPointer<QWidget> window;
        return window;
    }
    QPointer<QWidget> window_;
};

// A dialog class whose closing gives the focus back to where it was when the
// dialog was made.
template <class Dialog>
class FocusReturningDialog : public Dialog {
public:
    template <class... Args>
    explicit FocusReturningDialog(Args&&... args) : Dialog(std::forward<Args>(args)...) {
        focus_.capture();
    }
    void done(int result) override {
        focus_.giveBack();
        Dialog::done(result);
    }

private:
    FocusReturn focus_;
};

}  // namespace quorel
