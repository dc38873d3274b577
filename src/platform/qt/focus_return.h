#pragma once
// A modal dialog gives the focus back to the window that had it when it
// opened, as a desktop does for a dialog's owner. The panel places itself
// without the window manager, which would not return the focus to it; and
// the focus must move before the dialog is hidden, or the window manager
// hands it elsewhere when the focused dialog goes away.

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <utility>

#include "platform/qt/x11_window_hints.h"

namespace quorel {

class FocusReturn {
public:
    // Remembers the window that has the focus now.
    void capture() { window_ = QApplication::activeWindow(); }
    // Remembers a window that is to have the focus, such as one just shown.
    void capture(QWidget& window) { window_ = &window; }
    void giveBack() const {
        if (window_ && window_->isVisible()) activate(*window_);
    }
    // When the dialog has gone, the window manager may still hand the focus
    // to a window of its choosing (the panel is not one it manages). Twice in
    // the moment after, a focus that is not on the window is taken back.
    void holdBriefly() const {
        if (!window_ || !window_->isVisible()) return;
        for (const int ms : {kFirstCheckMs, kLastCheckMs}) {
            QTimer::singleShot(ms, window_, [window = window_] {
                if (window && window->isVisible() && QApplication::activeModalWidget() == nullptr &&
                    QGuiApplication::focusWindow() != window->windowHandle()) {
                    activate(*window);
                }
            });
        }
    }

private:
    static void activate(QWidget& window) {
        window.activateWindow();
        x11::takeFocus(window);
    }
    // The window manager's own move of the focus comes within the first;
    // Qt learns of a focus gone elsewhere only after a pause, hence the second.
    static constexpr int kFirstCheckMs = 150;
    static constexpr int kLastCheckMs = 700;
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
        focus_.holdBriefly();
    }

private:
    FocusReturn focus_;
};

}  // namespace quorel
