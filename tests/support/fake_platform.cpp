/*
 * Stands in for the desktop while a test drives the program: what would show a dialog or start
 * something is recorded in public fields, and the answers come from what the test set up
 * beforehand. Input answers and picked files wait in two separate queues, each used first in,
 * first out, so a test fills them before the step that asks. Directory changes, folder checks,
 * file lookups and other users' homes reach the real system. Each watcher is a single callback,
 * run inside the test's own call that makes the change.
 */
#include "fake_platform.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/failure.h"
#include "platform/start_folder.h"

namespace quorel::test {

// Members are built in the order of their declaration, and windowsDir_ is declared after home and
// autostartDir. The parameter is therefore moved from only once both have copied it.
FakePlatform::FakePlatform(std::string windowsDir)
    : home(windowsDir),
      autostartDir(windowsDir + "/autostart"),
      windowsDir_(std::move(windowsDir)) {}

void FakePlatform::answer(const std::string& prompt, const std::string& text) {
    script_.push_back({prompt, true, text});
}
void FakePlatform::cancel(const std::string& prompt) { script_.push_back({prompt, false, {}}); }
void FakePlatform::pickFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }

// logLines and notifications stay as well as the failures, so a test that counts them sees those
// of its earlier cases.
void FakePlatform::clearRecords() {
    dialogs.clear();
    launches.clear();
    messages.clear();
    filePickers = 0;
    endRequests = 0;
    directoryChanges.clear();
    directoryChecks.clear();
}

std::string FakePlatform::windowsDirectory() { return windowsDir_; }

void FakePlatform::setCurrentDirectory(const std::string& directory) {
    directoryChanges.push_back(directory);
    // This moves the whole test process, so relative paths resolve from the new folder afterwards.
    // A change that fails has already been recorded when the exception leaves.
    if (::chdir(directory.c_str()) != 0) throw EInOutError(inOutCodeForErrno(errno));
}

// The real check, on the test's files.
std::optional<std::string> FakePlatform::startFolderFault(const std::string& directory) {
    directoryChecks.push_back(directory);
    // The qualified name reaches the free function; unqualified, it would find this member and
    // recurse without end.
    return quorel::startFolderFault(directory);
}

bool FakePlatform::fileExists(const std::string& name) {
    struct stat st = {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FakePlatform::programPath() { return program; }
std::string FakePlatform::autostartDirectory() { return autostartDir; }

LaunchResult FakePlatform::winExec(const CommandReading& command, int showCommand,
                                   const std::string& startFolder,
                                   const LaunchActivation& activation) {
    char folder[PATH_MAX];
    // realpath() resolves links and relative parts as getcwd() would show them; a folder it cannot
    // resolve is recorded as "". The record is made before the launcher runs, so a failed launch
    // is listed too.
    launches.push_back({command.line, command,
                        ::realpath(startFolder.c_str(), folder) ? folder : "", showCommand,
                        activation.environment});
    if (launcher) return launcher(command, startFolder);
    // A result above 31 means started and carries no reason: the default gives {33, {}}, while
    // launchResult = 2 gives 2 with launchReason.
    if (launchResult > 31) return {launchResult, {}};
    return {launchResult, launchReason};
}

void FakePlatform::writeLog(const std::string& line) { logLines.push_back(line); }
void FakePlatform::notify(const std::string& summary, const std::string& body) {
    notifications.push_back({summary, body});
}

std::string FakePlatform::homeDirectory() { return home; }

std::optional<std::string> FakePlatform::environmentVariable(const std::string& name) {
    // Answered from the field, so that it agrees with homeDirectory() whatever HOME the test
    // process has.
    if (name == "HOME") return home;
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

std::optional<std::string> FakePlatform::homeOfUser(const std::string& user) {
    if (const passwd* entry = ::getpwnam(user.c_str()); entry && entry->pw_dir) {
        return std::string(entry->pw_dir);
    }
    return std::nullopt;
}

LocalStamp FakePlatform::now() { return stamp; }
std::vector<ScreenArea> FakePlatform::screens() {
    if (!monitors.empty()) return monitors;
    return {ScreenArea{0, 0, width, height}};
}
void FakePlatform::watchScreens(std::function<void()> changed) {
    screensChanged_ = std::move(changed);
}
void FakePlatform::changeScreens(std::vector<ScreenArea> areas) {
    // The new list is in place before the watcher runs, so a screens() call from inside it sees
    // the change. An empty list brings back the single width x height screen.
    monitors = std::move(areas);
    if (screensChanged_) screensChanged_();
}
void FakePlatform::requestEnd() { ++endRequests; }

ColourScheme FakePlatform::colourScheme() { return scheme; }
void FakePlatform::watchColourScheme(std::function<void(ColourScheme)> changed) {
    schemeChanged_ = std::move(changed);
}
void FakePlatform::setColourScheme(ColourScheme changed) {
    scheme = changed;
    if (schemeChanged_) schemeChanged_(scheme);
}

bool FakePlatform::inputQuery(const std::string& caption, const std::string& prompt,
                              std::string& value) {
    dialogs.push_back({caption, prompt, value});
    if (inputDialogs != nullptr) return inputDialogs->inputQuery(caption, prompt, value);
    return scriptedInput(prompt, value);
}

bool FakePlatform::inputCommandQuery(const std::string& caption, const std::string& prompt,
                                     std::string& value) {
    dialogs.push_back({caption, prompt, value});
    if (inputDialogs != nullptr) return inputDialogs->inputCommandQuery(caption, prompt, value);
    return scriptedInput(prompt, value);
}

// The hook runs before the queue is looked at, so it may still add an answer. A wrong prompt fails
// the test but does not stop it: the answer is used up and given all the same. On cancel, value
// keeps what the caller put in.
bool FakePlatform::scriptedInput(const std::string& prompt, std::string& value) {
    if (whileAsked) whileAsked();
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected input dialog \"" << prompt << "\" with \"" << value << "\"";
        return false;
    }
    Answer a = script_.front();
    script_.pop_front();
    EXPECT_EQ(a.prompt, prompt) << "the dialogs came in another order";
    if (a.ok) value = a.text;
    return a.ok;
}

RoleCommands FakePlatform::everyRole() {
    return {
        {DesktopRole::Terminal, "xterm"},
        {DesktopRole::SoftwareManager, "synaptic"},
        {DesktopRole::FileManager, "thunar"},
        {DesktopRole::PrinterSettings, "system-config-printer"},
        {DesktopRole::Calculator, "galculator"},
        {DesktopRole::PaintProgram, "mtpaint"},
        {DesktopRole::WordProcessor, "abiword"},
        {DesktopRole::TextEditor, "mousepad"},
        {DesktopRole::SystemSetup, "xfce4-display-settings"},
        {DesktopRole::DesktopSettings, "xfce4-settings-manager"},
        {DesktopRole::SystemMonitor, "xfce4-taskmanager"},
    };
}

RoleCommands FakePlatform::desktopRoleCommands() { return desktopRoles; }

std::optional<std::string> FakePlatform::openProgramFile() {
    ++filePickers;
    if (programPicker != nullptr) return programPicker->openProgramFile();
    // An empty queue fails the test, whereas a queued nullopt is a cancel the test asked for; the
    // caller gets nullopt for both.
    if (files_.empty()) {
        ADD_FAILURE() << "unexpected program picker";
        return std::nullopt;
    }
    auto f = files_.front();
    files_.pop_front();
    return f;
}

void FakePlatform::showMessage(const std::string& text) { messages.push_back(text); }
void FakePlatform::showFailure(const std::string& message) { failures.push_back(message); }

}  // namespace quorel::test
