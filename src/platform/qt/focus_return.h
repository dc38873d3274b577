#pragma once
// A modal dialog gives the focus back to the window that had it when it
// opened, as a desktop does for a dialog's owner. The panel places itself
// without the window manager, which would not return the focus to it; and
// the focus must move before the dialog is hidden, or the window manager
// hands it elsewhere when the focused dialog goes away.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace quorel {

class FocusReturn {
public:
    // Remembers the window that has the focus now.
    void capture() { window_ = QApplication::activeWindow(); }
    void giveBack() const {
        if (window_ && window_->isVisible()) window_->activateWindow();
    }

private:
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
