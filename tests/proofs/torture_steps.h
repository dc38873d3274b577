#pragma once
// What one iteration of the torture driver changes in QUOREL.INI.
//
// The file carries its own iteration counter (OPTIONS, Iteration), and the
// content after iteration n is a pure function of n: replaying iterations
// 1..n on a new default file gives the same bytes. A checker that reads the
// counter from a file can therefore rebuild what the file must hold.
//
// Odd iterations save a menu, even ones record a launch the way the launcher
// does (read LastDate, erase LASTACTIONS on a new day, write one key).

#include <string>

#include "menufile/ini_file.h"

namespace quorel::proofs {

// The counter stored in the file; 0 when the file has none (a new default file).
long storedIteration(const IniFile& ini);

// Applies iteration n to an object that holds iteration n-1; the caller commits.
void applyIteration(IniFile& ini, long n);

}  // namespace quorel::proofs
