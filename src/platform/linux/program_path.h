#pragma once
// The program's file: the one the user starts, which the start-up entry
// names and beside which the program's parts lie.

#include <string>

namespace quorel::os {

// The full path of the program's file: what recordProgramPath was given,
// else the running file (/proc/self/exe).
std::string programPath();

// The front starts the resident program with the front's own path as argv[0]
// (app/front_main.cpp); the resident records it here. Only an absolute path
// is taken.
void recordProgramPath(const std::string& path);

}  // namespace quorel::os
