// Launching through the platform the program runs on: the started program is
// taken out of the process table by the event loop once it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/linux_platform.h"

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
    LinuxPlatform platform;
    ASSERT_GT(platform.winExec("sleep 0.3", SW_SHOW), 31);
    ASSERT_EQ(children().size(), 1u) << "the program is the launcher's child while it runs";
    EXPECT_TRUE(QTest::qWaitFor([] { return children().empty(); }, 5000))
        << "a child is left, zombie or not";
}

}  // namespace
}  // namespace quorel::test
