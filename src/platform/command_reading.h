#pragma once
// A command line as the word rules (command_words.h) read it, read once for
// every step that runs it: the panel takes the program part, its folder and
// extension from it, and the launcher starts what it says as it is, without
// reading the line again.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorel {

struct CommandReading {
    // The line as written: what /bin/sh -c is handed for a shell line.
    std::string line;
    // Its words, quotes and escapes removed and expansions as written: the
    // program's arguments, its name first, when the shell does not run it.
    std::vector<std::string> words;
    // The word that names the program (the first word of the first command
    // that is no assignment), expanded as the shell expands it: its fields,
    // the program part first. None when the line names no program.
    std::vector<std::string> program;
    // Where that word stands in the line: [programBegin, programEnd).
    std::size_t programBegin = 0;
    std::size_t programEnd = 0;
    // The line holds shell syntax (hasShellSyntax): the shell runs it.
    bool shell = false;
    // Why the line cannot be read: nothing of it may run, and the fields
    // above but `line` are empty.
    std::optional<std::string> fault;

    // The program part: the program word's first field; empty when none.
    std::string programPart() const { return program.empty() ? std::string() : program.front(); }
};

}  // namespace quorel
