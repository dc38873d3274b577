#pragma once
// The output the user works on, as the compositor knows it: a Wayland
// program learns nothing of other programs' windows nor of the pointer
// outside its own surfaces, but a layer surface made for no output goes
// where the compositor puts what the user calls up (sway: the output of the
// focused workspace; KWin: its active output). A transparent pixel of that
// kind, taking no input, is shown until the compositor tells where it went.
//
// The compositor's answers come through Qt's own dispatch of the connection:
// nothing waits for them, the event loop runs on meanwhile.

#include <functional>

class QScreen;

namespace quorel::wayland {

// Asks the compositor; `found` runs later from the event loop with that
// output's screen, or with nullptr when the compositor did not tell (it took
// the pixel away, answered three times without placing it, or did not
// answer within a second). A call while
// an earlier question is still open asks nothing more: its `found` replaces
// the earlier one, which never runs. False, and `found` never runs, off
// Wayland or without the layer shell.
bool findFocusedOutput(std::function<void(QScreen*)> found);

}  // namespace quorel::wayland
