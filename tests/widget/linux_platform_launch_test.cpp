// Launching through the platform the program runs on: the started program
// starts in its folder while the launcher stays in its own, and is taken out
// of the process table by the event loop once it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panel/rules/command_line.h"
#include "platform/qt/linux_platform.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "widget/support/scripted_window_system.h"

namespace quorel::test {
namespace {

// The processes this one started and has not reaped, zombies included.
std::vector<pid_t> children() {
    std::ifstream list("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    std::vector<pid_t> pids;
    for (pid_t pid = 0; list >> pid;) pids.push_back(pid);
    return pids;
}

TEST(LinuxPlatformLaunch, AStartedProgramIsReapedByTheEventLoopOnceItEnds) {
    ASSERT_EQ(children(), std::vector<pid_t>{});
    ScriptedWindowSystem windows;
    LinuxPlatform platform(windows);
    ASSERT_TRUE(
        platform.winExec(readCommandLine("sleep 0.3", platform), SW_SHOW, "/", {}).started());
    ASSERT_EQ(children().size(), 1u) << "the program is the launcher's child while it runs";
    EXPECT_TRUE(QTest::qWaitFor([] { return children().empty(); }, 5000))
        << "a child is left, zombie or not";
}

TEST(LinuxPlatformLaunch, TheProgramStartsInItsFolderAndTheLauncherStaysInItsOwn) {
    TempDir own;
    TempDir programs;
    std::filesystem::create_directory(programs.file("medium"));
    ASSERT_EQ(::chdir(own.path().c_str()), 0);
    ScriptedWindowSystem windows;
    LinuxPlatform platform(windows);
    const std::string folder = programs.file("medium");
    ASSERT_EQ(platform.startFolderFault(folder), std::nullopt);
    ASSERT_TRUE(
        platform
            .winExec(readCommandLine("sh -c 'pwd > ../where.part && mv ../where.part ../where'",
                                     platform),
                     SW_SHOW, folder, {})
            .started());
    EXPECT_TRUE(waitFor([&] { return exists(programs.file("where")); }));
    EXPECT_EQ(readFile(programs.file("where")), folder + "\n");
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/cwd").string(), own.path());
    EXPECT_TRUE(QTest::qWaitFor([] { return children().empty(); }, 5000));
    ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
}  // namespace quorel::test
