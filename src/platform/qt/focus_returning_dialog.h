#pragma once
// A dialog class whose closing gives the focus back to where it was when the
// dialog was made, through the window system (platform/window_system.h).
//
// The dialog goes once the window system has the focus where it goes back
// to (WindowSystem::afterHandOver): done() waits for that, and so does a
// message box's button, which hides the box without done() (Qt 6.4).
// Meanwhile the dialog stays as it is; a second done() changes nothing.

#include <QPointer>

#include <utility>

#include "platform/window_system.h"

namespace quorel {

template <class Dialog>
class FocusReturningDialog : public Dialog {
public:
    template <class... Args>
    explicit FocusReturningDialog(WindowSystem& windows, Args&&... args)
        : Dialog(std::forward<Args>(args)...),
          windows_(windows),
          cameFrom_(windows.dialogOpening()) {}
    void done(int result) override {
        if (closing_) return;
        giveFocusBack();
        closing_ = true;
        QPointer<FocusReturningDialog> self(this);
        windows_.afterHandOver([self, result] {
            if (self == nullptr) return;
            self->passing_ = true;
            self->Dialog::done(result);
            if (self == nullptr) return;
            self->passing_ = false;
            self->closing_ = false;
        });
    }
    void setVisible(bool visible) override {
        if (visible || passing_ || !this->isVisible()) {
            Dialog::setVisible(visible);
            return;
        }
        if (closing_) return;
        giveFocusBack();
        closing_ = true;
        QPointer<FocusReturningDialog> self(this);
        windows_.afterHandOver([self] {
            if (self == nullptr) return;
            self->passing_ = true;
            self->Dialog::setVisible(false);
            self->passing_ = false;
            self->closing_ = false;
        });
    }

private:
    void giveFocusBack() {
        if (given_) return;
        given_ = true;
        windows_.dialogClosing(*this, cameFrom_);
    }

    WindowSystem& windows_;
    QPointer<QWidget> cameFrom_;
    bool given_ = false;
    bool closing_ = false;  // it goes once the window system has answered
    bool passing_ = false;  // going now: Qt's own steps run
};

}  // namespace quorel
