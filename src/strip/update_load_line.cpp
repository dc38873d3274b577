// PLACEHOLDER until the start-up entry is written: the owner replaces this file.
#include "strip/main_form.h"
namespace quorel {
void TMainForm::UpdateLoadLine() {}
}  // namespace quorel
