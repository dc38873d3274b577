// Running the chosen command once the panel has left the screen.
#include <QTimer>

#include <cctype>
#include <optional>
#include <string>
#include <unordered_set>

#include "menufile/ini_file.h"
#include "menufile/menu_file_names.h"
#include "panel/rules/command_line.h"
#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/failure.h"
#include "platform/platform.h"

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
    for (const std::string& key : menuFile.readSection(kLastActionsSection))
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

}  // namespace

// Told once per run in a box, after the launch (the box's own event loop must
// not hold it up), and at every launch on standard error, for the session's log.
void TUserForm::ReportUnrecordedLaunch(const std::string& message) {
    platform().writeLog("quorel: " + message + ": the launch of \"" + FCommand +
                        "\" is not recorded");
    if (recordFailureShown_) return;
    recordFailureShown_ = true;
    QTimer::singleShot(0, this, [this, shown = withFullStop(message)] {
        guarded(platform(), [&] { platform().showFailure(shown); });
    });
}

// A start that failed is told without a box: one notification naming the
// entry and the reason, which takes no keyboard, and a line of the session's
// log; the panel comes back where it was. The end command's start tells
// nothing: the program ends whatever became of it.
void TUserForm::ReportNotStarted(const std::string& reason, bool ending) {
    if (ending) return;
    logNotStarted(platform(), FCommand, reason);
    platform().notify((commandText_.empty() ? FCommand : commandText_) + " could not be started",
                      reason);
    setLeft(Left() + Width() / 2);
    Show();
}

void TUserForm::RunCommand() {
    Platform& system = platform();

    // The folder is checked at the step that enters it; one a program cannot
    // start in ends the run there, unrecorded. The folder is entered by the
    // program alone, so the launcher never sits in it.
    if (isEditCommand(FCommand)) {
        if (const auto fault = system.startFolderFault(FWinDir)) {
            ReportNotStarted(*fault, false);
            return;
        }
        FCommand = editMenuFileCommand(FWinDir);
    }
    const bool ending = isExitCommand(FCommand);
    if (ending) system.requestEnd();  // the loop ends after this handler

    // The line read as the shell reads it, once: the launcher takes this
    // reading. One that cannot be read names no program: it starts nowhere
    // of its own, is recorded, and is not started.
    CommandReading command = readCommandLine(FCommand, system);
    const std::optional<std::string> fault = command.fault;
    const std::string program = command.programPart();

    // One object on the menu file for the whole run: one read, at most one write.
    IniFile menuFile(FWinDir, kMenuFileName);
    const std::string storedDirectory = menuFile.readString(kWorkDirectorySection, FCommand, "");
    const std::string folder = storedDirectory.empty()
                                   ? workingDirectoryFor(program, system.homeDirectory())
                                   : storedWorkingDirectory(storedDirectory, system);
    if (const auto folderFault = system.startFolderFault(folder)) {
        ReportNotStarted(*folderFault, ending);
        return;
    }

    // An empty key would name no association; it is never looked up.
    if (const std::string key = extensionKey(program); !key.empty()) {
        const std::string associated =
            IniFile(FWinDir, kWinIniName).readString(kExtensionsSection, key, "");
        if (!associated.empty()) {
            // A new line, the associated program's: it is read in its turn.
            FCommand = withAssociation(cutAssociation(associated), FCommand);
            command = readCommandLine(FCommand, system);
        }
    }

    const LocalStamp now = system.now();
    if (menuFile.readString(kOptionsSection, kLastDateKey, "") != now.date) {
        menuFile.writeString(kOptionsSection, kLastDateKey, now.date);
        menuFile.eraseSection(kLastActionsSection);
    }
    menuFile.writeString(kLastActionsSection, recordKey(menuFile, now.dateTime), FCommand);
    try {
        menuFile.commit();
    } catch (const Failure& failure) {
        // A menu file that cannot be written (read-only, in a read-only
        // store) must not make a launcher that launches nothing.
        ReportUnrecordedLaunch(failure.what());
    }

    if (fault) {
        // Nothing of a line that cannot be read runs; the user is told why.
        if (ending) return;
        logNotStarted(system, FCommand, *fault);
        system.showFailure(withFullStop(*fault));
        setLeft(Left() + Width() / 2);
        Show();
    } else if (const LaunchResult result = system.winExec(command, SW_SHOW, folder,
                                                          activation_.value_or(LaunchActivation{}));
               !result.started()) {
        ReportNotStarted(result.reason, ending);
    }
}

}  // namespace quorel
