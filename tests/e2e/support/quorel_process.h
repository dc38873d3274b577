#pragma once
// The program under test, started as a user starts it: the real binary on
// the session's display (platform xcb), with a fresh HOME and
// XDG_CONFIG_HOME in a temporary directory, optionally with QUOREL.INI and
// WIN.INI written beforehand. Its stdout and stderr go to a log that is kept
// as an artefact when the test fails.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/process.h"
#include "e2e/support/windows.h"
#include "e2e/support/x_session.h"
#include "support/desktop_fixture.h"
#include "support/temp_dir.h"

namespace quorel::e2e {

struct QuorelOptions {
    std::optional<std::string> quorelIni;  // bytes of QUOREL.INI before the start
    std::optional<std::string> winIni;     // bytes of WIN.INI before the start
    // Make $XDG_CONFIG_HOME/quorel before the start (empty unless files are given).
    bool makeConfigDirectory = true;
    // Called with the program's HOME once the files above are written, just
    // before the start: for a home in a state the options cannot say.
    std::function<void(const std::string& home)> prepareHome;
    // XDG_CONFIG_HOME exactly as given (a relative path, say) instead of HOME/.config.
    std::optional<std::string> xdgConfigHome;
    // The desktop's installed applications the program sees (and no
    // others): one fixture program for each job of a new menu file's rows
    // unless a test says otherwise (tests/support/desktop_fixture.h).
    std::vector<test::FixtureProgram> applications = test::everyRolePrograms();
    // Run on the fresh HOME after the files above are written, before the start.
    std::function<void(const std::string& home)> prepare;
    // Variables set for the program beside the session's (QT_SCALE_FACTOR, say).
    std::vector<std::pair<std::string, std::string>> variables;

    QuorelOptions& withQuorelIni(std::string bytes) {
        quorelIni = std::move(bytes);
        return *this;
    }
    QuorelOptions& withWinIni(std::string bytes) {
        winIni = std::move(bytes);
        return *this;
    }
    QuorelOptions& withXdgConfigHome(std::string value) {
        xdgConfigHome = std::move(value);
        return *this;
    }
    QuorelOptions& preparedBy(std::function<void(const std::string& home)> step) {
        prepare = std::move(step);
        return *this;
    }
    QuorelOptions& withVariable(std::string name, std::string value) {
        variables.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    QuorelOptions& withoutConfigDirectory() {
        makeConfigDirectory = false;
        return *this;
    }
};

class QuorelProcess {
public:
    // Starts the program; does not wait for anything.
    explicit QuorelProcess(const XSession& x, QuorelOptions options = {});
    // Stops the program; keeps its log when the test failed.
    ~QuorelProcess();
    QuorelProcess(const QuorelProcess&) = delete;
    QuorelProcess& operator=(const QuorelProcess&) = delete;

    const std::string& home() const { return home_.path(); }
    // $XDG_CONFIG_HOME/quorel, where the program keeps QUOREL.INI and WIN.INI.
    std::string configDirectory() const;
    std::string configFile(const std::string& name) const;  // configDirectory()/name
    // The bytes of a file in the config directory ("" when missing).
    std::string readConfigFile(const std::string& name) const;
    // Waits for the file to exist in the config directory.
    bool waitForConfigFile(const std::string& name, std::chrono::milliseconds bound = 10s) const;

    // Waits until the strip (the window titled "Quorel") is shown.
    std::optional<WindowId> waitForStrip(std::chrono::milliseconds bound = 20s) const;

    bool running() { return process_->running(); }
    std::optional<ExitStatus> exitStatus() { return process_->exitStatus(); }
    // SIGTERM, then SIGKILL after the grace period; how the program ended.
    ExitStatus stop(std::chrono::milliseconds grace = 3s) { return process_->stop(grace); }
    // Stops the program and starts it again on the same HOME and files, as
    // the next login does.
    void restart();
    // What the program wrote to stdout and stderr so far.
    std::string log() const;
    pid_t pid() const { return process_->pid(); }
    // The applications installed for the program, and the marks their programs leave.
    test::DesktopFixture desktop() const;
    // The program's environment: the session's, with its HOME and XDG_CONFIG_HOME,
    // the fixture's application folders alone, and the test's variables.
    Environment environment() const {
        return environmentFor(x_, home_, xdgConfigHome_, variables_);
    }
    // Runs the program once more, by the same user on the same display,
    // with these arguments ("--menu", "1"), and waits for it to end.
    CommandResult command(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds bound = 10s) const;
    // The path of the program's socket in the session's runtime folder.
    std::string socketPath() const;

private:
    static Environment environmentFor(
        const XSession& x, const test::TempDir& home,
        const std::optional<std::string>& xdgConfigHome,
        const std::vector<std::pair<std::string, std::string>>& variables);
    static Child start(const XSession& x, const test::TempDir& home, const QuorelOptions& options);
    const XSession& x_;
    test::TempDir home_;
    std::optional<std::string> xdgConfigHome_;
    std::vector<std::pair<std::string, std::string>> variables_;
    std::optional<Child> process_;
};

}  // namespace quorel::e2e
