#pragma once
// The program's command line:
//   quorel              start the launcher (once per user and session)
//   quorel --menu N     drop menu N (1 to 3) in the running launcher
//   quorel --quit       end the running launcher
//   quorel --help, --version
// Anything else is refused with a one-line message.

#include <QStringList>

#include <string>

namespace quorel {

struct CommandLineOptions {
    enum class Action { Run, Menu, Quit, Help, Version, Invalid };
    Action action = Action::Run;
    int menu = 0;      // 1 to 3 for Action::Menu
    std::string text;  // the help text, the version line, or why the line is refused
};

// `arguments` as main() has them, the program's name first.
CommandLineOptions parseCommandLine(const QStringList& arguments);

}  // namespace quorel
