/*
 * Forwards the form's UpdateLoadLine to updateLoadLine, handing it platform().
 */
#include "strip/main_form.h"
#include "strip/rules/start_up_entry.h"

namespace quorel {

void TMainForm::UpdateLoadLine() { updateLoadLine(platform()); }

}  // namespace quorel
