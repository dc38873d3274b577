/*
 * Splits a menu entry's command text into words and an expanded program part, then derives the
 * start folder and extension key from that part. No state is kept between calls, so a line changed
 * by withAssociation must be read again.
 */
#include "panel/rules/command_line.h"

namespace quorel {

namespace {

// The bound 11 is ten characters plus the terminator, so a name of another length does not
// compile.
bool startsWithSpecial(const std::string& command, const char (&name)[11]) {
    return command.compare(0, 10, name) == 0;
}

std::string fromHome(const std::string& path, const std::string& home) {
    if (!path.empty() && path.front() == '/') return path;
    return home + "/" + path;
}

}  // namespace

std::string editMenuFileCommand(const std::string& windowsDirectory) {
    return "xdg-open " + quotedForCommandLine(windowsDirectory + "/QUOREL.INI", true);
}

bool isEditCommand(const std::string& command) { return startsWithSpecial(command, "EDITQUOREL"); }

bool isExitCommand(const std::string& command) { return startsWithSpecial(command, "EXITQUOREL"); }

CommandReading readCommandLine(const std::string& command, ShellEnvironment& environment) {
    CommandReading reading;
    reading.line = command;
    const CommandWords words = readCommandWords(command);
    // On a fault only the line and the fault are filled in; the program and words stay unset.
    if (words.fault) {
        reading.fault = words.fault;
        return reading;
    }
    if (const CommandWord* program = programWord(words)) {
        WordExpansion expanded = expandWord(*program, environment);
        if (expanded.fault) {
            reading.fault = expanded.fault;
            return reading;
        }
        reading.program = std::move(expanded.fields);
        // These positions refer to the line as typed, not to the expanded text.
        reading.programBegin = program->begin;
        reading.programEnd = program->end;
    }
    reading.words.reserve(words.words.size());
    for (const CommandWord& word : words.words) reading.words.push_back(word.text);
    reading.shell = hasShellSyntax(command);
    return reading;
}

std::string workingDirectoryFor(const std::string& programPart, const std::string& home) {
    const auto slash = programPart.rfind('/');
    if (slash == std::string::npos) return home;
    // With home "/home/u", "bin/prog" gives "/home/u/bin/." and "/prog" gives "/.".
    return fromHome(programPart.substr(0, slash + 1) + ".", home);
}

std::string storedWorkingDirectory(const std::string& stored, ShellEnvironment& environment) {
    return fromHome(expandFolder(stored, environment), environment.homeDirectory());
}

std::string extensionKey(const std::string& programPart) {
    const auto dot = programPart.rfind('.');
    if (dot == std::string::npos) return {};
    const auto slash = programPart.rfind('/');
    // A dot in a folder name is no extension: "/a.d/prog" yields an empty key.
    if (slash != std::string::npos && slash > dot) return {};
    return programPart.substr(dot + 1);
}

// The search starts at index 1: "^a^b" becomes "^a", and without a later '^' the whole value
// stays.
std::string cutAssociation(const std::string& value) { return value.substr(0, value.find('^', 1)); }

std::string withAssociation(const std::string& program, const std::string& command) {
    if (!program.empty() && program.back() == ' ') return program + command;
    return program + " " + command;
}

}  // namespace quorel
