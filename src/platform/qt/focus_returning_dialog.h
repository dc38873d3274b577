#pragma once
// A dialog class whose closing gives the focus back to where it was when the
// dialog was made (platform/x11/focus_keeper.h says how).
//
// A message box hides from its button's click without passing through
// done() (Qt 6.4), so it gives the focus back when its button is clicked.

#include <QAbstractButton>
#include <QMessageBox>

#include <type_traits>
#include <utility>

#include "platform/x11/focus_keeper.h"

namespace quorel {

template <class Dialog>
class FocusReturningDialog : public Dialog {
public:
    template <class... Args>
    explicit FocusReturningDialog(x11::FocusKeeper& keeper, Args&&... args)
        : Dialog(std::forward<Args>(args)...), keeper_(keeper), focus_(keeper.dialogOpening()) {
        if constexpr (std::is_base_of_v<QMessageBox, Dialog>) {
            QObject::connect(this, &QMessageBox::buttonClicked, this,
                             [this] { keeper_.dialogClosing(*this, focus_); });
        }
    }
    void done(int result) override {
        keeper_.dialogClosing(*this, focus_);
        Dialog::done(result);
    }

private:
    x11::FocusKeeper& keeper_;
    x11::DialogFocus focus_;
};

}  // namespace quorel
