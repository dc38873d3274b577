// Many launches in a row from the real program: each through the whole pick
// (key 1 drops menu 1, Enter picks its row, the panel slides out, the command
// starts), after which the launcher must hold no zombie, no more descriptors
// and no more memory than before, and every child got descriptors 0 to 2.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/launch_probe.h"

namespace quorel::e2e {
namespace {

constexpr int kLaunches = 500;
const std::string panelTitle = "Quorel menu";
const WindowGeometry menu1Centred{412, 1, 200, 28};  // key 1: centred on 1024 / 2

struct Sample {
    int launches = 0;
    int descriptors = 0;
    long rssKiB = 0;
    long anonKiB = 0;
};

Sample sampleOf(pid_t launcher, int launches) {
    return Sample{launches, descriptorCount(launcher), statusKiB(launcher, "VmRSS").value_or(-1),
                  statusKiB(launcher, "RssAnon").value_or(-1)};
}

// The title of the window with the keyboard focus: one tool run, where
// finding a window and asking for the focus would take two.
std::string focusedTitle(const XSession& x) {
    const CommandResult result = x.tool({"xdotool", "getwindowfocus", "getwindowname"});
    std::string title = result.ok() ? result.output : std::string();
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

void print(const Sample& s) {
    std::printf("after %3d launches: %d descriptors, VmRSS %ld KiB, RssAnon %ld KiB\n", s.launches,
                s.descriptors, s.rssKiB, s.anonKiB);
}

TEST(LaunchHygiene, FiveHundredLaunchesLeaveNoZombieNoGrowthAndOnlyStandardDescriptors) {
    XSession x;
    test::TempDir work;
    const std::string probes = work.file("probes");
    std::filesystem::create_directory(probes);
    // Speed 10000: each slide takes a single step.
    QuorelProcess quorel(x,
                         QuorelOptions().withQuorelIni("[OPTIONS]\r\nAbout=0\r\nSpeed=10000\r\n\r\n"
                                                       "[MENU1]\r\nProbe=" +
                                                       probeCommand(probes) + "\r\n"));
    const auto strip = quorel.waitForStrip();
    ASSERT_TRUE(strip) << quorel.log();
    ASSERT_TRUE(waitFor([&] { return focusedWindow(x) == *strip; }))
        << "the strip did not take the focus at start";
    const pid_t launcher = quorel.pid();

    std::vector<Sample> samples;
    std::vector<pid_t> zombiesSeen;
    const auto began = std::chrono::steady_clock::now();
    for (int launch = 1; launch <= kLaunches; ++launch) {
        key(x, "1");
        ASSERT_TRUE(waitFor([&] { return focusedTitle(x) == panelTitle; }))
            << "launch " << launch << ": the panel did not come with the focus";
        if (launch == 1 || launch % 50 == 0) {
            ASSERT_TRUE(waitFor([&] { return shownGeometry(x, panelTitle) == menu1Centred; }))
                << "launch " << launch << ": the panel is not at rest at " << menu1Centred;
        }
        key(x, "Return");
        ASSERT_TRUE(waitFor([&] { return static_cast<int>(probeFiles(probes).size()) == launch; }))
            << "launch " << launch << ": the probe did not run\n"
            << quorel.log();
        // The panel hands the focus back to the strip when it is hidden.
        ASSERT_TRUE(waitFor([&] { return focusedTitle(x) == "Quorel"; }))
            << "launch " << launch << ": the strip did not get the focus back";
        if (launch % 50 == 0) {
            ASSERT_FALSE(findWindow(x, panelTitle))
                << "launch " << launch << ": the panel is shown";
            for (const pid_t zombie : zombieChildrenOf(launcher)) zombiesSeen.push_back(zombie);
        }
        if (launch == 10 || launch == 50 || launch == kLaunches)
            samples.push_back(sampleOf(launcher, launch));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%d launches in %.1f s, %.0f ms each\n", kLaunches, seconds,
                1000 * seconds / kLaunches);
    for (const Sample& s : samples) print(s);

    EXPECT_TRUE(quorel.running()) << quorel.log();
    EXPECT_EQ(zombiesSeen, std::vector<pid_t>{}) << "zombie children seen during the run";
    // The last children end by themselves; none may stay a zombie of the launcher.
    EXPECT_TRUE(waitFor([&] { return childrenOf(launcher).empty(); }))
        << "children of the launcher at the end: " << ::testing::PrintToString(childrenOf(launcher))
        << ", zombies " << ::testing::PrintToString(zombieChildrenOf(launcher));

    ASSERT_EQ(samples.size(), 3u);
    const Sample& at10 = samples[0];
    const Sample& at50 = samples[1];
    const Sample& atEnd = samples[2];
    EXPECT_LE(atEnd.descriptors, at10.descriptors) << "the launcher's descriptors grew";
    EXPECT_LE(atEnd.rssKiB - at50.rssKiB, 2048) << "resident memory grew by more than 2 MiB";
    EXPECT_LE(atEnd.anonKiB - at50.anonKiB, 2048) << "anonymous memory grew by more than 2 MiB";

    // Every child saw 0, 1 and 2 alone, /dev/null as its input, in a session of its own.
    const auto files = probeFiles(probes);
    ASSERT_EQ(files.size(), static_cast<size_t>(kLaunches));
    std::map<std::vector<int>, int> descriptorSets;
    int ownSession = 0;
    int inputFromNull = 0;
    for (const std::string& path : files) {
        const auto record = readProbe(path);
        ASSERT_TRUE(record) << "unreadable probe " << path;
        ++descriptorSets[record->descriptors];
        if (record->session == record->pid) ++ownSession;
        if (record->standardInput == "/dev/null") ++inputFromNull;
    }
    EXPECT_EQ(descriptorSets, (std::map<std::vector<int>, int>{{{0, 1, 2}, kLaunches}}));
    EXPECT_EQ(ownSession, kLaunches);
    EXPECT_EQ(inputFromNull, kLaunches);
}

}  // namespace
}  // namespace quorel::e2e
