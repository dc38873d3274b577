// Running the chosen command once the panel has left the screen.
#include <cctype>
#include <string>
#include <unordered_set>

#include "menufile/ini_file.h"
#include "panel/rules/command_line.h"
#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/platform.h"
#include "platform/posix/launcher.h"
#include "platform/qt/focus_return.h"

namespace quorel {

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The key under which a launch is recorded: its date-and-time text, made
// unique with " (2)", " (3)"... when launches in the same second are already
// recorded, so that each keeps its own line. Keys match without regard to case.
std::string recordKey(const IniFile& menuFile, const std::string& dateTime) {
    std::unordered_set<std::string> taken;
    for (const std::string& key : menuFile.readSection("LASTACTIONS"))
        taken.insert(lowerAscii(key));
    std::string key = dateTime;
    for (int n = 2; taken.count(lowerAscii(key)) != 0; ++n) {
        key = dateTime + " (" + std::to_string(n) + ")";
    }
    return key;
}

// One line for the session's log about a start that failed.
void logNotStarted(Platform& system, const std::string& command, const std::string& reason) {
    system.writeLog("quorel: not started: " + command + ": " + reason);
}

// A change of directory whose failure is also written to the log.
void enterDirectory(Platform& system, const std::string& command, const std::string& directory) {
    try {
        system.setCurrentDirectory(directory);
    } catch (const std::exception& failure) {
        logNotStarted(system, command, directory + ": " + failure.what());
        throw;
    }
}

}  // namespace

void TUserForm::RunCommand() {
    Platform& system = platform();

    if (isEditCommand(FCommand)) {
        enterDirectory(system, FCommand, FWinDir);
        FCommand = editMenuFileCommand(FWinDir);
    }
    if (isExitCommand(FCommand)) system.requestEnd();  // the loop ends after this handler

    // The line read as the shell reads it. One that cannot be read names no
    // program: it starts nowhere of its own, is recorded, and is not started.
    const ProgramPart program = programPart(FCommand, system);

    // One object on the menu file for the whole run: one read, at most one write.
    IniFile menuFile(FWinDir, "QUOREL.INI");
    const std::string storedDirectory = menuFile.readString("WORKDIRECTORY", FCommand, "");
    enterDirectory(system, FCommand,
                   storedDirectory.empty()
                       ? workingDirectoryFor(program.path, system.homeDirectory())
                       : storedWorkingDirectory(storedDirectory, system));

    // An empty key would name no association; it is never looked up.
    if (const std::string key = extensionKey(program.path); !key.empty()) {
        const std::string associated =
            IniFile(FWinDir, "WIN.INI").readString("EXTENSIONS", key, "");
        if (!associated.empty()) FCommand = withAssociation(cutAssociation(associated), FCommand);
    }

    const LocalStamp now = system.now();
    if (menuFile.readString("OPTIONS", "LastDate", "") != now.date) {
        menuFile.writeString("OPTIONS", "LastDate", now.date);
        menuFile.eraseSection("LASTACTIONS");
    }
    menuFile.writeString("LASTACTIONS", recordKey(menuFile, now.dateTime), FCommand);
    menuFile.commit();  // "Unable to write to QUOREL.INI": nothing is launched

    if (program.fault) {
        // Nothing of a line that cannot be read runs; the user is told why.
        logNotStarted(system, FCommand, *program.fault);
        system.showFailure(withFullStop(*program.fault));
        setLeft(Left() + Width() / 2);
        Show();
        // The box has gone while the panel was hidden: the window manager may
        // still hand the focus to another program, which would roll it up.
        FocusReturn focus;
        focus.capture(*this);
        focus.holdBriefly();
    } else if (const int result = system.winExec(FCommand, SW_SHOW); result <= 31) {
        // Not started: the panel comes back where it was, with no message.
        logNotStarted(system, FCommand, posix::launchFailureReason(result));
        setLeft(Left() + Width() / 2);
        Show();
    }
}

}  // namespace quorel
