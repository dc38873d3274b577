// PLACEHOLDER until running a command is written: the owner replaces this file.
#include "panel/user_form.h"
namespace quorel {
void TUserForm::RunCommand() {}
}  // namespace quorel
