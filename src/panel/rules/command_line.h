#pragma once
// The rules by which a menu entry's command line is run: the special
// commands, the program part and its folder and extension, and the program
// associated with a document. The line is read by the word rules of
// platform/command_words.h; '/' is the only path separator. Relative paths
// are taken from the user's home folder, where programs start.

#include <string>

#include "platform/command_reading.h"
#include "platform/command_words.h"

namespace quorel {

// The command line that opens the menu file, by its full path, in the
// desktop's text editor.
std::string editMenuFileCommand(const std::string& windowsDirectory);

// The first ten characters are exactly "EDITQUOREL" (case counts; whatever
// follows is ignored; a shorter command never matches).
bool isEditCommand(const std::string& command);
// The same for "EXITQUOREL".
bool isExitCommand(const std::string& command);

// The line read once by the word rules, for every step that runs it: its
// words; the program part, the word that names its program (its first word,
// assignments before it skipped) with its leading ~ and its variables
// expanded as the shell expands them; whether the shell runs it; or why it
// cannot be read. A line with shell syntax is read the same way: `prog;
// other` names prog.
CommandReading readCommandLine(const std::string& command, ShellEnvironment& environment);

// The folder a program part starts in: its characters up to and including
// its last '/', then "."; taken from `home` when relative; `home` itself when
// the program part has no '/'.
std::string workingDirectoryFor(const std::string& programPart, const std::string& home);

// A stored working directory as it is entered: ~ and variables expanded,
// taken from the home folder when relative.
std::string storedWorkingDirectory(const std::string& stored, ShellEnvironment& environment);

// The key of the program part's extension in the association table: the text
// after its last '.' when that dot comes after its last '/'; empty when there
// is no such dot or nothing follows it.
std::string extensionKey(const std::string& programPart);

// An association value cut at its first '^' at position 2 or later; a '^' in
// position 1 is no cut.
std::string cutAssociation(const std::string& value);

// The command line with the associated program in front: joined directly when
// the program ends in a blank, else with one blank between.
std::string withAssociation(const std::string& program, const std::string& command);

}  // namespace quorel
