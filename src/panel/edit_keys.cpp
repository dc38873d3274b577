// PLACEHOLDER until the edit keys are written: the owner replaces this file.
#include "panel/user_form.h"
namespace quorel {
void TUserForm::EditKey(char& /*Key*/, int& /*a*/) {}
}  // namespace quorel
