// The real program started where no window system answers: one line on
// standard error, exit 1, and nothing left behind, neither in the runtime
// folder (no socket, no lock) nor in the configuration (no menu file), also
// when the session asks Qt programs for Wayland, or its compositor lacks the
// layer shell or the shell of ordinary windows (then the line says which).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"
#include "platform/display_choice.h"
#include "support/param_name.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quorel::e2e {
namespace {

using test::paramName;

// One row of the table: the variables laid over an environment stripped of display settings, and
// the single line the program must then print. With `compositorGlobals` filled, the test also
// starts a compositor and points WAYLAND_DISPLAY at it.
struct Session {
    const char* rule;
    std::vector<std::pair<std::string, std::string>> variables;
    // Without its newline: the test appends it and compares the whole of standard error, so a
    // second line from Qt or the program fails the row.
    std::string expectedLine;
    // WAYLAND_DISPLAY names a compositor of these globals beside wl_compositor
    // (bare_compositor.cpp); none when empty.
    std::vector<std::string> compositorGlobals = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Session`; a failure then names the row by its rule.
void PrintTo(const Session& c, std::ostream* out) { *out << c.rule; }

// The names in a folder, the folder itself made by the test.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    // Recursive, so an empty subfolder counts as something left behind just as a file does.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().string());
    return names;
}

class NoDisplay : public ::testing::TestWithParam<Session> {};

TEST_P(NoDisplay, SaysSoInOneLineAndLeavesNothing) {
    const Session& c = GetParam();
    test::TempDir home;
    test::TempDir runtime;
    // Owner only: the program passes over a runtime folder that others may write to, and its
    // emptiness at the end would then prove nothing.
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    Environment environment;
    // Cleared first, so that the session running the tests lends no display. Without
    // XDG_CONFIG_HOME the configuration falls under HOME, the folder checked at the end.
    environment.unset("DISPLAY")
        .unset("WAYLAND_DISPLAY")
        .unset("WAYLAND_SOCKET")
        .unset("QT_QPA_PLATFORM")
        .unset("QUOREL_PLATFORM")
        .unset("XDG_CONFIG_HOME")
        .set("HOME", home.path())
        .set("XDG_RUNTIME_DIR", runtime.path());
    for (const auto& [name, value] : c.variables) environment.set(name, value);
    // A folder apart from `runtime`, which must end empty while the compositor's socket lies here.
    // Declared before `compositor`, so it is destroyed after it.
    test::TempDir compositorRuntime;
    std::optional<Child> compositor;
    if (!c.compositorGlobals.empty()) {
        std::filesystem::permissions(compositorRuntime.path(), std::filesystem::perms::owner_all);
        std::vector<std::string> argv = {QUOREL_BARE_COMPOSITOR, "wayland-bare"};
        argv.insert(argv.end(), c.compositorGlobals.begin(), c.compositorGlobals.end());
        compositor.emplace(ChildOptions{
            .argv = argv,
            .environment = Environment().set("XDG_RUNTIME_DIR", compositorRuntime.path()),
            .logFile = {},
            .workDirectory = {},
            .inheritFd = -1});
        const std::string socket = compositorRuntime.file("wayland-bare");
        // Started any earlier, the program could find nobody listening and print the line for no
        // display instead of the one for a missing shell.
        ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(socket); }))
            << "the compositor did not listen";
        // A full path, which libwayland takes as it is; a bare name would be looked up in the
        // program's own XDG_RUNTIME_DIR, where this socket is not.
        environment.set("WAYLAND_DISPLAY", socket);
    }

    const CommandResult result = run({QUOREL_BINARY}, environment, 20s);

    EXPECT_TRUE(result.status.exitedWith(1)) << result.status.describe();
    EXPECT_EQ(result.errors, c.expectedLine + "\n");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(entriesOf(runtime.path()), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(home.path()), std::vector<std::string>{});
}

const std::string kLine = "Quorel needs an X11 or Wayland display";

// A compositor row offers one global and expects the line about the other: {"layer-shell"} gives
// `kNoWindowsLine`, {"xdg-wm-base"} gives `kNoLayerShellLine`. The rules become test names, so
// they must stay distinct after `paramName`.
INSTANTIATE_TEST_SUITE_P(
    Sessions, NoDisplay,
    ::testing::Values(Session{"no display at all", {}, kLine},
                      Session{"QT_QPA_PLATFORM wayland without a compositor",
                              {{"QT_QPA_PLATFORM", "wayland"}},
                              kLine},
                      Session{"display names nobody answers",
                              {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", "wayland-none"}},
                              kLine},
                      Session{"QUOREL_PLATFORM wayland without a compositor",
                              {{"QUOREL_PLATFORM", "wayland"}},
                              kLine},
                      Session{"a compositor without the shell of ordinary windows",
                              {{"QT_QPA_PLATFORM", "wayland"}},
                              kNoWindowsLine,
                              {"layer-shell"}},
                      Session{"a compositor without the layer shell, as weston",
                              {},
                              kNoLayerShellLine,
                              {"xdg-wm-base"}},
                      Session{"QUOREL_PLATFORM wayland with a compositor without the layer shell",
                              {{"QUOREL_PLATFORM", "wayland"}},
                              kNoLayerShellLine,
                              {"xdg-wm-base"}},
                      Session{"QUOREL_PLATFORM of another word",
                              {{"QUOREL_PLATFORM", "gtk"}},
                              "QUOREL_PLATFORM is \"gtk\"; it can be x11 or wayland"}),
    [](const auto& row) { return paramName(row.param.rule); });

}  // namespace
}  // namespace quorel::e2e
