#include "panel/rules/command_line.h"

namespace quorel {

namespace {

bool startsWithSpecial(const std::string& command, const char (&name)[11]) {
    return command.compare(0, 10, name) == 0;
}

}  // namespace

bool isEditCommand(const std::string& command) { return startsWithSpecial(command, "EDITQUOREL"); }

bool isExitCommand(const std::string& command) { return startsWithSpecial(command, "EXITQUOREL"); }

std::string programPart(const std::string& command) {
    if (!command.empty() && command.front() == '"') {
        const auto closing = command.find('"', 1);
        return command.substr(1, closing == std::string::npos ? std::string::npos : closing - 1);
    }
    const auto blank = command.find(' ', 1);
    return command.substr(0, blank);
}

std::string workingDirectoryFor(const std::string& programPart) {
    const auto slash = programPart.rfind('/');
    if (slash == std::string::npos) return ".";
    return programPart.substr(0, slash + 1) + ".";
}

std::string extensionKey(const std::string& programPart) {
    const auto dot = programPart.rfind('.');
    if (dot == std::string::npos) return {};
    const auto slash = programPart.rfind('/');
    if (slash != std::string::npos && slash > dot) return {};
    return programPart.substr(dot + 1);
}

std::string cutAssociation(const std::string& value) { return value.substr(0, value.find('^', 1)); }

std::string withAssociation(const std::string& program, const std::string& command) {
    if (!program.empty() && program.back() == ' ') return program + command;
    return program + " " + command;
}

}  // namespace quorel
