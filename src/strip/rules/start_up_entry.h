#pragma once
// The start-up entry: unless switched off, every start enters the program in
// the load line of WIN.INI and writes the session's autostart entry, so that
// the launcher comes up with the desktop.

namespace quorel {

class Platform;

// UpdateLoadLine. Both switches (AutoLoad in OPTIONS of QUOREL.INI and in
// QUOREL of WIN.INI, default on) must be on; otherwise nothing is read or
// written. Then the Load line of WINDOWS in WIN.INI is rewritten, also when
// it comes out the same, and autostartDirectory()/quorel.desktop is replaced
// (the directory made, mode 0700, when missing).
//
// Error handling: throws WriteFailure "Unable to write to WIN.INI" when
// WIN.INI cannot be replaced, or "Unable to write to quorel.desktop" when
// the autostart entry cannot be. Each write is tried even when the other
// fails; when both fail, the WIN.INI failure is the one raised. A failed
// write leaves its file as it was.
void updateLoadLine(Platform& platform);

}  // namespace quorel
