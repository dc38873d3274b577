#pragma once
// The start-up entry: unless switched off, every start enters the program in
// the load line of WIN.INI and writes the session's autostart entry, so that
// the launcher comes up with the desktop.

namespace quorel {

class Platform;

// UpdateLoadLine. Both switches (AutoLoad in OPTIONS of QUOREL.INI and in
// QUOREL of WIN.INI, default on) must be on; otherwise nothing is read or
// written. Then the Load line of WINDOWS in WIN.INI is updated and
// autostartDirectory()/quorel.desktop written (the directory made, mode
// 0700, when missing), keeping a disable the user set in it. A file that
// would come out byte for byte the same is not written; an autostart entry
// that is a symbolic link is the user's and is left alone.
//
// Error handling: throws WriteFailure "Unable to write to WIN.INI" when
// WIN.INI cannot be replaced, or "Unable to write to quorel.desktop" when
// the autostart entry cannot be (or exists but cannot be read). Each write
// is tried even when the other fails; when both fail, one Failure names
// both, a line each. A failed write leaves its file as it was.
void updateLoadLine(Platform& platform);

}  // namespace quorel
