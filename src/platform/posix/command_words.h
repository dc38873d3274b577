#pragma once
// How the launcher reads a command line: whether it needs the shell, and,
// when it does not, its words.

#include <optional>
#include <string>
#include <vector>

namespace quorel::posix {

// True when the line holds any of $ ` | & ; < > ( ) * ? [ ~ # (quoted or not),
// or an '=' in its first word (an assignment): such a line is the shell's to
// read.
bool hasShellSyntax(const std::string& commandLine);

// The words of a line without shell syntax: blanks separate words, single
// quotes keep everything up to the next one literally, double quotes group
// with a backslash escaping only '"' and '\' inside them, and outside quotes
// a backslash takes the next character literally. "" is an empty word.
// Nothing (nullopt) for an unbalanced quote or a trailing lone backslash.
std::optional<std::vector<std::string>> splitCommandWords(const std::string& commandLine);

}  // namespace quorel::posix
