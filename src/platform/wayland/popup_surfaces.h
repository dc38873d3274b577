#pragma once
// A popup of a layer surface (the panel's context menu) as a part of that
// surface, a wl_subsurface at the popup's place: the compositor has no
// window of the program to attach a popup of its own to.

class QWidget;

namespace quorel::wayland {

struct Globals;

// From now on, whenever `popup` shows while its parent window is a layer
// surface, it shows as that surface's subsurface. Call before it first shows.
void attachPopups(const Globals& bound, QWidget& popup);

}  // namespace quorel::wayland
