// Reordering by Shift+drag: a left press with Shift remembers the row under
// the mouse and shows the drag cursor; hot tracking keeps the selection under
// the mouse meanwhile; a left release with Shift still held puts the entry,
// text and command together, directly above the row under the mouse and
// saves the menu. The release's other branches are in picking.cpp.

#include <QCursor>
#include <QGuiApplication>
#include <string>

#include "panel/rules/drop_row.h"
#include "panel/user_form.h"

namespace quorel {

namespace {

// The list's drag cursor, shown application-wide while a drag is under way;
// every release that is not blocked by the slide-in puts the default back.
const Qt::CursorShape kDragCursor = Qt::DragMoveCursor;

void showDragCursor() {
    // A press during the slide-in leaves the cursor set (that release is
    // ignored); replace it rather than stacking another one.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(kDragCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(kDragCursor));
}

}  // namespace

void TUserForm::ListBox1MouseDown(MouseButton Button, ShiftState Shift, int /*X*/, int /*Y*/) {
    FDragFrom = -1;
    if (Button == MouseButton::Left && Shift.shift) {
        FDragFrom = ListBox1->ItemIndex();  // -1 when no row is selected: nothing will move
        showDragCursor();
    }
}

void TUserForm::DragRelease(MouseButton Button, ShiftState Shift) {
    if (Button != MouseButton::Left || !Shift.shift || FDragFrom < 0) return;
    const int t = ListBox1->ItemIndex();
    FDropAt = dropRow(t, FDragFrom);
    const std::string text = ListBox1->text(FDragFrom);
    const std::string command = ListBox2->text(FDragFrom);
    ListBox1->remove(FDragFrom);
    ListBox2->remove(FDragFrom);
    ListBox1->insert(FDropAt, text);  // -1 appends
    ListBox2->insert(FDropAt, command);
    SaveMenu();
}

}  // namespace quorel
