#pragma once
// A scripted Platform for tests: the files are real (in a temporary
// directory the test owns), everything else is recorded and answered from
// a script. A dialog that the script did not foresee fails the test.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
// The shelf of test helpers, for the tests that came to them through this header.
#include "support/files.h"
#include "support/temp_dir.h"

namespace quorel::test {

struct DialogShown {
    std::string caption;
    std::string prompt;
    std::string initialValue;
};

struct Notification {
    std::string summary;
    std::string body;
    friend bool operator==(const Notification&, const Notification&) = default;
};

struct Launch {
    std::string commandLine;
    CommandReading reading;   // as the launcher is handed it
    std::string startFolder;  // as the program's getcwd() names it
    int showCommand = 0;
    std::vector<std::string> activation;  // the variables that pass the user's action on
};

class FakePlatform : public Platform {
public:
    explicit FakePlatform(std::string windowsDir);

    // --- script ---
    // The next input dialog is answered with OK and this text (expecting the prompt).
    void answer(const std::string& prompt, const std::string& text);
    // The next input dialog is cancelled (expecting the prompt).
    void cancel(const std::string& prompt);
    // Runs inside every scripted input dialog before it is answered, as the
    // program's own event loop runs inside a real one (a loss of activation).
    std::function<void()> whileAsked;
    // The next program picker chooses this file, or is cancelled with nothing.
    void pickFile(std::optional<std::string> path);
    // Result of every following winExec (default 33: started), and its
    // reason when it is 31 or less.
    int launchResult = 33;
    std::string launchReason = "the program was not found";
    // When set, winExec really launches through it (and returns its result).
    std::function<LaunchResult(const CommandReading& command, const std::string& startFolder)>
        launcher;
    // The home folder (where programs start; what ~ names); the Windows
    // directory unless a test sets another. Other variables and users come
    // from the test's own environment and password database.
    std::string home;
    // The monitors: one of width x height unless `monitors` is given.
    int width = 1024;
    int height = 768;
    std::vector<ScreenArea> monitors;
    // Puts new monitors in place and tells the watcher, as a RandR change does.
    void changeScreens(std::vector<ScreenArea> areas);
    std::string program = "/opt/tools/quorel";
    std::string autostartDir;
    LocalStamp stamp{"16-12-2026", "16-12-2026 10:20:30"};
    // The applications the desktop has for the rows of a new menu file: one
    // for every role unless a test says otherwise (everyRole()).
    RoleCommands desktopRoles = everyRole();
    static RoleCommands everyRole();
    // The desktop's colour scheme; setColourScheme changes it while the
    // program runs and tells the watcher, as the desktop's signal does.
    ColourScheme scheme = ColourScheme::NoPreference;
    void setColourScheme(ColourScheme changed);
    // When set, input dialogs are not scripted but shown by this platform
    // (the program's real dialog); they are still recorded.
    Platform* inputDialogs = nullptr;
    // When set, the program picker is not scripted but shown by this
    // platform (the program's real picker); it is still counted.
    Platform* programPicker = nullptr;

    // --- record ---
    std::vector<DialogShown> dialogs;
    std::vector<Launch> launches;
    std::vector<std::string> failures;  // messages of the failure box
    std::vector<std::string> messages;  // informative boxes
    int filePickers = 0;
    int endRequests = 0;
    std::vector<std::string> directoryChanges;
    std::vector<std::string> directoryChecks;  // startFolderFault() calls
    std::vector<std::string> logLines;         // lines for the session's log
    std::vector<Notification> notifications;

    // Forgets what was recorded, for the next case of a test that runs
    // several: dialogs, launches, messages, pickers, end requests, directory
    // changes. The failures stay, for the test's end to judge; the script stays.
    void clearRecords();

    // Dialog answers that were scripted but never asked for.
    size_t unusedAnswers() const { return script_.size() + files_.size(); }

    // --- Platform ---
    std::string windowsDirectory() override;
    void setCurrentDirectory(const std::string& directory) override;
    std::optional<std::string> startFolderFault(const std::string& directory) override;
    bool fileExists(const std::string& name) override;
    std::string programPath() override;
    std::string autostartDirectory() override;
    LaunchResult winExec(const CommandReading& command, int showCommand,
                         const std::string& startFolder,
                         const LaunchActivation& activation) override;
    void writeLog(const std::string& line) override;
    void notify(const std::string& summary, const std::string& body) override;
    std::string homeDirectory() override;
    std::optional<std::string> environmentVariable(const std::string& name) override;
    std::optional<std::string> homeOfUser(const std::string& user) override;
    LocalStamp now() override;
    std::vector<ScreenArea> screens() override;
    void watchScreens(std::function<void()> changed) override;
    void requestEnd() override;
    ColourScheme colourScheme() override;
    void watchColourScheme(std::function<void(ColourScheme)> changed) override;
    bool inputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    bool inputCommandQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) override;
    RoleCommands desktopRoleCommands() override;
    std::optional<std::string> openProgramFile() override;
    void showMessage(const std::string& text) override;
    void showFailure(const std::string& message) override;

private:
    bool scriptedInput(const std::string& prompt, std::string& value);
    struct Answer {
        std::string prompt;
        bool ok;
        std::string text;
    };
    std::string windowsDir_;
    std::deque<Answer> script_;
    std::deque<std::optional<std::string>> files_;
    std::function<void()> screensChanged_;
    std::function<void(ColourScheme)> schemeChanged_;
};

}  // namespace quorel::test
