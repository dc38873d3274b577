#pragma once
// The command line of a desktop entry's Exec value, written as a user would
// type it into the launcher: the words as the entry means them (its quoting
// read by GLib's rules for Exec), the field codes (%f, %U, %i ...) dropped,
// and each word written back with the launcher's word rules.

#include <optional>
#include <string>
#include <vector>

namespace quorel::gio {

// The line, with `terminal` (the words that run a program in a terminal,
// "x-terminal-emulator -e") in front when given. Nothing when the value
// cannot be read, names no program, or holds a line break.
std::optional<std::string> commandLineFromExec(const std::string& exec,
                                               const std::vector<std::string>& terminal = {});

// The command line of these words, or nothing when a word holds a line
// break or the launcher would read the line otherwise.
std::optional<std::string> commandLineOfWords(const std::vector<std::string>& words);

// The words of an Exec value with the field codes dropped, or nothing when
// the value cannot be read.
std::optional<std::vector<std::string>> execWords(const std::string& exec);

}  // namespace quorel::gio
