#pragma once
// What the other program's window (tools/other_window.cpp) logged: each key
// it received ("key k") and each change of its keyboard focus ("focus in",
// "focus out"), a line each.

#include <string>

namespace quorel::wayland_test {

// Whether the log at `path` holds the line.
bool otherWindowLogged(const std::string& path, const std::string& line);

// Whether the window has the keyboard now: its last "focus in" comes after
// its last "focus out".
bool otherWindowHasKeyboard(const std::string& path);

}  // namespace quorel::wayland_test
