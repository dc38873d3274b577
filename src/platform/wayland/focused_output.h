#pragma once
// The output the user works on, as the compositor knows it: a Wayland
// program learns nothing of other programs' windows nor of the pointer
// outside its own surfaces, but a layer surface made for no output goes
// where the compositor puts what the user calls up (sway: the output of the
// focused workspace; KWin: its active output). A transparent pixel of that
// kind, taking no input, is shown for the length of two round trips and
// tells where it went.

class QScreen;

namespace quorel::wayland {

// That output's screen; nullptr off Wayland or when the compositor did not
// tell.
QScreen* focusedOutput();

}  // namespace quorel::wayland
