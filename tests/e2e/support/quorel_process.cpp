/*
 * Runs the program under test on a home folder of its own. start() lays out the configuration
 * files and the fixture's applications there, then launches the binary with the environment from
 * environmentFor(). command() uses that same environment, so a second run meets the first on the
 * same display and home. The home outlasts each single process, which is what lets restart() carry
 * on with the files the previous run left.
 */
#include "e2e/support/quorel_process.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/support/artifacts.h"
#include "e2e/support/wait.h"
#include "support/files.h"

namespace quorel::e2e {

Child QuorelProcess::start(const XSession& x, const test::TempDir& home,
                           const QuorelOptions& options) {
    // The files go below HOME/.config even when options.xdgConfigHome names another place; that
    // value reaches only the program's environment.
    const std::string configHome = home.file(".config");
    const std::string configDir = configHome + "/quorel";
    std::filesystem::create_directories(configHome);
    // Given INI bytes need the folder, so they create it even after withoutConfigDirectory().
    if (options.makeConfigDirectory || options.quorelIni || options.winIni) {
        std::filesystem::create_directories(configDir);
        ::chmod(configDir.c_str(), 0700);
    }
    if (options.quorelIni) test::writeFile(configDir + "/QUOREL.INI", *options.quorelIni);
    if (options.winIni) test::writeFile(configDir + "/WIN.INI", *options.winIni);
    test::DesktopFixture(home.file(".desktop"), configHome).installAll(options.applications);
    // Both steps run after the files and applications are in place, so they can change or remove
    // them; prepareHome comes first.
    if (options.prepareHome) options.prepareHome(home.path());
    if (options.prepare) options.prepare(home.path());

    return Child(ChildOptions{
        .argv = {QUOREL_BINARY},
        .environment = environmentFor(x, home, options.xdgConfigHome, options.variables),
        .logFile = home.file("quorel.log"),
        .workDirectory = home.path(),
        .inheritFd = -1});
}

Environment QuorelProcess::environmentFor(
    const XSession& x, const test::TempDir& home, const std::optional<std::string>& xdgConfigHome,
    const std::vector<std::pair<std::string, std::string>>& variables) {
    Environment environment = x.environment();
    // The program's desktop holds the fixture's applications alone; the
    // configuration folder stays the one the test chose.
    for (const auto& [name, value] :
         test::DesktopFixture(home.file(".desktop"), home.file(".config")).environment())
        if (name.starts_with("XDG_DATA") || name == "XDG_CONFIG_DIRS") environment.set(name, value);
    // Nor does the runner's choice of terminal decide the menus' terminal
    // rows; the fixture's programs on PATH (installOnPath) come first.
    environment.unset("TERMINAL");
    const char* path = std::getenv("PATH");
    // The colon is added only when a PATH follows, because an empty element in PATH means the
    // current directory.
    environment.set(
        "PATH", test::DesktopFixture(home.file(".desktop"), home.file(".config")).programFolder() +
                    (path != nullptr && *path != '\0' ? ":" + std::string(path) : ""));
    environment.set("HOME", home.path())
        .set("XDG_CONFIG_HOME", xdgConfigHome.value_or(home.file(".config")));
    // The test's variables come last and so replace any value set above, HOME and PATH included.
    for (const auto& [name, value] : variables) environment.set(name, value);
    return environment;
}

test::DesktopFixture QuorelProcess::desktop() const {
    return test::DesktopFixture(home_.file(".desktop"), home_.file(".config"));
}

CommandResult QuorelProcess::command(const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds bound) const {
    std::vector<std::string> argv{QUOREL_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, environment(), bound);
}

// For the display ":99" the name is "quorel-_99.socket".
std::string QuorelProcess::socketPath() const {
    // The display's screen number is not part of the name; ':' becomes '_'.
    std::string tag = x_.display();
    for (char& c : tag)
        if (c == ':') c = '_';
    return x_.runtimeDirectory() + "/quorel-" + tag + ".socket";
}

// The folder and variables are kept beside the options because restart() needs them to build the
// same environment again. The start waits for the body, when home_ and the other members exist.
QuorelProcess::QuorelProcess(const XSession& x, QuorelOptions options)
    : x_(x), xdgConfigHome_(options.xdgConfigHome), variables_(options.variables) {
    process_.emplace(start(x, home_, options));
}

void QuorelProcess::restart() {
    process_->stop();
    process_.reset();
    // No INI bytes are set here, so start() leaves the files as the program last wrote them, and
    // the log is appended to.
    QuorelOptions again;
    // A configuration folder that is missing at this point stays missing for the new run.
    again.makeConfigDirectory = false;
    again.xdgConfigHome = xdgConfigHome_;
    again.variables = variables_;
    process_.emplace(start(x_, home_, again));
}

QuorelProcess::~QuorelProcess() {
    // The program is stopped before its log is kept, so that what it writes while ending is
    // included.
    process_->stop();
    if (currentTestFailed())
        keepArtifact(home_.file("quorel.log"), currentTestName() + "-quorel.log");
}

std::string QuorelProcess::configDirectory() const { return home_.file(".config/quorel"); }

std::string QuorelProcess::configFile(const std::string& name) const {
    return configDirectory() + "/" + name;
}

std::string QuorelProcess::readConfigFile(const std::string& name) const {
    const std::string path = configFile(name);
    return test::exists(path) ? test::readFile(path) : std::string();
}

bool QuorelProcess::waitForConfigFile(const std::string& name,
                                      std::chrono::milliseconds bound) const {
    return waitFor([&] { return test::exists(configFile(name)); }, bound);
}

std::optional<WindowId> QuorelProcess::waitForStrip(std::chrono::milliseconds bound) const {
    std::optional<WindowId> strip;
    // The lambda stores each lookup in `strip`, so after a timeout it holds the last, empty
    // result.
    waitFor([&] { return (strip = findWindow(x_, "Quorel", Visibility::Viewable)).has_value(); },
            bound);
    // The start goes on after the strip is shown; its last step shows the
    // About box or gives the strip the focus. A test that then activates
    // another program, as a user does once the launcher is up, waits for it.
    if (strip) {
        // The outcome of this wait is ignored: the strip is returned even if neither sign appears.
        // The whole call can therefore take about 3 s longer than the bound, 23 s with the
        // default.
        waitFor(
            [&] {
                return findWindow(x_, "About Quorel", Visibility::Viewable).has_value() ||
                       focusedWindow(x_) == *strip;
            },
            3s);
    }
    return strip;
}

std::string QuorelProcess::log() const {
    const std::string path = home_.file("quorel.log");
    return test::exists(path) ? test::readFile(path) : std::string();
}

}  // namespace quorel::e2e
