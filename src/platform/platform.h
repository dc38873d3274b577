#pragma once
// Every service of the outside world that the launcher uses goes through
// this interface. The program runs on LinuxPlatform (platform/qt/); tests put
// a scripted implementation in its place (tests/support/fake_platform.h).
//
// The header is free of Qt so that the core builds and tests without it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_reading.h"
#include "platform/command_words.h"
#include "platform/desktop_roles.h"

namespace quorel {

// The show command the launcher hands to winExec, as the old API had it.
inline constexpr int SW_SHOW = 5;

// What became of a launch: started when the code is above 31 (the old API's
// rule); otherwise the reason says why, naming the program as it was given
// ("gnome-calculator was not found").
struct LaunchResult {
    int code = 0;
    std::string reason;
    bool started() const { return code > 31; }
};

// What passes the user's action on to a program started at it, so that a
// desktop that keeps new windows from stealing the focus gives the program's
// window the focus: variables for its environment ("NAME=value"), none when
// the window system has nothing to pass. `launched` (when set) is told once
// whether the program started, so that the desktop's wait for its window
// ends at once when it did not.
struct LaunchActivation {
    std::vector<std::string> environment;
    std::function<void(bool started)> launched;
};

// One instant of the clock, already written in the user's locale.
struct LocalStamp {
    std::string date;      // the short date: "16/12/2026"
    std::string dateTime;  // the date, a blank and the long time; the date alone at 0:00:00
};

// One monitor's part of the desktop, in logical pixels.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }  // the first column past it
    bool contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// Light or dark, as the desktop prefers it for programs' windows.
enum class ColourScheme {
    NoPreference,  // the desktop says nothing, or leaves it to each program
    Light,
    Dark,
};

// The home folder and the environment, through which command lines are read
// (ShellEnvironment), come with the other services.
class Platform : public ShellEnvironment {
public:
    virtual ~Platform() = default;

    // --- files and directories ---
    // The per-user directory that holds QUOREL.INI and WIN.INI, made (mode
    // 0700) when missing. Its text has no length limit.
    virtual std::string windowsDirectory() = 0;
    // chdir(2). Throws EInOutError with the mapped code on failure.
    virtual void setCurrentDirectory(const std::string& directory) = 0;
    // Why a launched program cannot start in the folder, in words that name
    // it (platform/start_folder.h), or nothing when it can. No directory is
    // changed: the folder is the program's alone (the launcher sitting in it
    // would hold its file system, a medium that could not be unmounted).
    virtual std::optional<std::string> startFolderFault(const std::string& directory) = 0;
    // A regular file (not a directory) of that name; relative to the current directory.
    virtual bool fileExists(const std::string& name) = 0;
    // The full path of the running program's file.
    virtual std::string programPath() = 0;
    // $XDG_CONFIG_HOME/autostart, ~/.config/autostart by default (not created here).
    virtual std::string autostartDirectory() = 0;

    // --- launching ---
    // Starts a command line detached, as it was read (the line is not read
    // again), its program in `startFolder` (the launcher's own directory
    // stays as it is), with the activation's variables in its environment.
    virtual LaunchResult winExec(const CommandReading& command, int showCommand,
                                 const std::string& startFolder,
                                 const LaunchActivation& activation) = 0;
    // One line for the session's log (standard error).
    virtual void writeLog(const std::string& line) = 0;
    // One desktop notification from the program, sent without waiting for
    // an answer: how a failed start is told without taking the keyboard.
    // Nothing happens when the session has no notification service.
    virtual void notify(const std::string& summary, const std::string& body) = 0;

    // --- clock and locale ---
    virtual LocalStamp now() = 0;

    // --- screen and event loop ---
    // The monitors as they are now, the primary one first; never empty. The
    // one the user works on is the window system's to tell (window_system.h).
    virtual std::vector<ScreenArea> screens() = 0;
    // `changed` runs from the event loop after the monitors changed: one
    // plugged in or out, another primary, a new size or place (RandR).
    // A later call replaces the earlier watcher.
    virtual void watchScreens(std::function<void()> changed) = 0;
    // Ends the event loop once the running handler has returned.
    virtual void requestEnd() = 0;

    // --- the desktop's applications ---
    // The installed applications that serve the roles of a new menu file's
    // rows on this desktop, as command lines. Read when asked; nothing of
    // a desktop entry is run to read it.
    virtual RoleCommands desktopRoleCommands() = 0;

    // --- the desktop's look ---
    // The colour scheme the desktop prefers, as far as it is known now:
    // never waits for the desktop to answer.
    virtual ColourScheme colourScheme() = 0;
    // `changed` runs from the event loop whenever the preference changes,
    // also when it becomes known after the start (the desktop answers late).
    // A later call replaces the earlier watcher.
    virtual void watchColourScheme(std::function<void(ColourScheme)> changed) = 0;

    // --- dialogs (all modal) ---
    // The one-line input dialog: caption, prompt, a field of any length
    // starting with `value` selected. On OK the edited text replaces `value`
    // (in UTF-8; a text left as it was keeps its bytes, whatever they are)
    // and the result is true; on Cancel `value` is left as it was.
    virtual bool inputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;
    // The input dialog for a command line: as inputQuery, and while the
    // user types, a list under the field offers the installed applications
    // that match; choosing one puts its command line into the field.
    virtual bool inputCommandQuery(const std::string& caption, const std::string& prompt,
                                   std::string& value) = 0;
    // The program picker ("Program to run"). It keeps its last file and
    // filter for the whole run. The chosen file's full path, or nothing.
    virtual std::optional<std::string> openProgramFile() = 0;
    // An informative message box captioned "Quorel" (used to explain a refusal).
    virtual void showMessage(const std::string& text) = 0;
    // The default failure box: caption "Quorel", stop icon, one OK button.
    // `message` is shown exactly as given (the full-stop rule is applied by
    // the caller, see exception_guard.h).
    virtual void showFailure(const std::string& message) = 0;
};

}  // namespace quorel
