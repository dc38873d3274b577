#pragma once
// The rules by which a menu entry's command line is run: the special
// commands, the program part and its folder and extension, and the program
// associated with a document. Pure text functions; positions are counted
// from 1 in the comments, a blank is the character 32 alone, and '/' is the
// only path separator.

#include <string>

namespace quorel {

// The command line that opens the menu file in the desktop's text editor; it
// runs in the directory that holds the menu file.
inline constexpr const char* kEditMenuFileCommand = "xdg-open QUOREL.INI";

// The first ten characters are exactly "EDITQUOREL" (case counts; whatever
// follows is ignored; a shorter command never matches).
bool isEditCommand(const std::string& command);
// The same for "EXITQUOREL".
bool isExitCommand(const std::string& command);

// The text before the first blank at position 2 or later; the whole command
// when there is none. A command beginning with '"' has as its program part the
// text inside the quotes, so that a program in a folder whose name holds a
// blank runs in that folder; with no closing quote the program part is
// everything after the opening one.
std::string programPart(const std::string& command);

// The directory to make current for a program part: its characters up to and
// including its last '/', then "."; just "." when it has no '/'.
std::string workingDirectoryFor(const std::string& programPart);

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
