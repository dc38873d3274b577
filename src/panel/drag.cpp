// PLACEHOLDER until the drag is written: the owner replaces this file.
#include "panel/user_form.h"
namespace quorel {
void TUserForm::ListBox1MouseDown(MouseButton, ShiftState, int, int) {}
void TUserForm::DragRelease(MouseButton, ShiftState) {}
}  // namespace quorel
