// Picking an entry with the mouse: the selection follows the pointer while
// the panel rests, a plain click chooses, a right click opens the edit menu.
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include "panel/user_form.h"
#include "platform/window_system.h"

namespace quorel {

void TUserForm::ListBox1MouseMove(ShiftState /*Shift*/, int /*X*/, int Y) {
    if (Timer1->isActive() || Timer2->isActive()) return;
    // Y is in the list's client area; the rows above it were scrolled away.
    ListBox1->setItemIndex((Y + ListBox1->ScrollOffset()) / ListBox1->ItemHeight());
}

void TUserForm::ListBox1MouseUp(MouseButton Button, ShiftState Shift, int X, int Y) {
    if (Timer1->isActive()) return;
    // Back to the default cursor: a Shift+press set the drag cursor.
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    if (Button == MouseButton::Left && Shift.empty()) RunSelected();
    if (Button == MouseButton::Right && Shift.empty()) {
        // (X, Y) are the list's, taken here as the form's: the menu opens
        // 6 pixels left of and above the pointer.
        PopupMenu1->popup(mapToGlobal(QPoint(X, Y)));
    }
    DragRelease(Button, Shift);
}

void TUserForm::RunSelected() {
    const int row = ListBox1->ItemIndex();
    // With no row selected there is nothing to run; the panel still leaves.
    RollUp(row < 0 ? std::string() : ListBox2->text(row));
    if (row < 0) return;
    commandText_ = ListBox1->text(row);
    // The launch will pass the user's click or key on, asked for now, while
    // the panel that received it still shows.
    const int asked = ++activationAsked_;
    activation_.reset();
    windows_.askActivation(*this, commandText_, ListBox1->InputTime(),
                           [this, asked](LaunchActivation activation) {
                               if (asked == activationAsked_) activation_ = std::move(activation);
                           });
}

}  // namespace quorel
