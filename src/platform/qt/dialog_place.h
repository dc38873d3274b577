#pragma once
// Where the program's dialogs and message boxes open: centred on the monitor
// of the window they belong to (the menu panel), and above it. The panel is
// a window no window manager stacks, so a dialog it manages opens under the
// panel unless the panel steps down below it.

class QWidget;

namespace quorel {

class WindowSystem;

// The window whose monitor the dialogs open on and which they lie above
// (the panel). Until one is named, and while it is gone, the primary monitor.
void setDialogOwner(QWidget* owner);

// Places the dialog, which is about to be shown, centred on the owner's
// monitor as it is now (the primary one when that monitor is gone), wholly
// on it where it fits; while the dialog shows, the owner lies under it (as
// the window system, when given, keeps it), and when it has gone the owner
// is on top again.
void placeDialog(QWidget& dialog, WindowSystem* windows);

// A Wayland compositor tiles an ordinary window beside the others, but
// floats one whose least and greatest sizes are the same, as a dialog, in
// the middle of the output (sway): there the dialog keeps the size it has
// now. Does nothing elsewhere.
void floatAsDialog(QWidget& dialog);

}  // namespace quorel
