#pragma once
// The load line of WIN.INI: the programs started with the session, as words
// separated by blanks. The launcher keeps the other programs' words in their
// order and puts its own path last, once.

#include <string>
#include <vector>

namespace quorel {

// The words of a load line. Only the blank (32) separates; a tab, a comma or
// any other character belongs to its word. A double-quoted run (an opening
// quote with a closing one after it) is part of one word, blanks included, so
// a quoted path holding a blank stays one word. A quote with no partner is an
// ordinary character. Words keep their bytes, quotes included.
std::vector<std::string> loadLineWords(const std::string& line);

// The part of the program path after its last '/', the whole path without one.
std::string programFileName(const std::string& programPath);

// Whether fileName occurs anywhere in word, the letters a to z matching their
// capitals and every other byte only itself. An empty name occurs nowhere.
bool wordHoldsFileName(const std::string& word, const std::string& fileName);

// The program path as a word of the load line: in double quotes when it holds
// a blank, so that it is one word when the line is cut again.
std::string loadLineEntry(const std::string& programPath);

// The new load line: every word that does not hold the program's file name,
// each followed by one blank, then the program's entry.
std::string updatedLoadLine(const std::string& line, const std::string& programPath);

}  // namespace quorel
