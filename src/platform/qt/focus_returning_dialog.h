#pragma once
// A dialog class whose closing gives the focus back to where it was when the
// dialog was made, through the window system (platform/window_system.h).
//
// A message box hides from its button's click without passing through
// done() (Qt 6.4), so it gives the focus back when its button is clicked.

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

#include <type_traits>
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
          cameFrom_(windows.dialogOpening()) {
        if constexpr (std::is_base_of_v<QMessageBox, Dialog>) {
            QObject::connect(this, &QMessageBox::buttonClicked, this, [this] { giveFocusBack(); });
        }
    }
    void done(int result) override {
        giveFocusBack();
        Dialog::done(result);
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
};

}  // namespace quorel
