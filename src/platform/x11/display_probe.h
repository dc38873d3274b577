#pragma once
// Whether an X server answers, asked before the toolkit starts.

namespace quorel::x11 {

// One connection to the server $DISPLAY names, closed again at once.
bool serverAnswers();

}  // namespace quorel::x11
