// Kills the torture driver with SIGKILL at random moments while it saves
// menus and records launches, and after every kill judges QUOREL.INI: it
// must hold exactly the content before the interrupted commit or the one
// after it, and nothing may be left beside it that grows or trips a later
// start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "menufile/first_menu.h"
#include "menufile/menu_file.h"
#include "progress_page.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "torture_steps.h"

extern char** environ;

namespace quorel {
namespace {

using Clock = std::chrono::steady_clock;
using proofs::ProgressPage;
using test::entriesOf;
using test::TempDir;
using test::waitFor;

constexpr auto kTimeBudget = std::chrono::seconds(75);  // for each ground
constexpr unsigned kSeed = 20261216;

// Where the menu file lives while the driver is killed. In memory a commit
// takes well under a millisecond, so the kills land in every step of it; on
// the disk the syncs take most of the time, as they do for a user.
struct Ground {
    const char* name;
    const char* base;  // nullptr or missing: the temporary directory of the system
    int killsWanted;
    int longestDelayMicros;  // after the driver's start, a few of its iterations
};

void PrintTo(const Ground& ground, std::ostream* out) { *out << ground.name; }

std::string strayList(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names)
        if (n != kMenuFileName) s += " " + n;
    return s;
}

size_t firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// The bytes QUOREL.INI must hold after iteration k, rebuilt by replaying the
// driver's iterations on a default file of its own; every state is kept, as
// the driver starts over from the default file now and then.
class ReplayedFile {
public:
    explicit ReplayedFile(const char* base) : dir_(base) {
        test::writeFile(dir_.file(kMenuFileName), firstMenuText({}));
        states_.push_back(firstMenuText({}));
    }
    const std::string& bytesAt(long k) {
        while (std::ssize(states_) <= k) {
            IniFile ini(dir_.path(), kMenuFileName);
            proofs::applyIteration(ini, std::ssize(states_));
            ini.commit();
            states_.push_back(test::readFile(dir_.file(kMenuFileName)));
        }
        return states_[static_cast<size_t>(k)];
    }

private:
    TempDir dir_;
    std::vector<std::string> states_;  // index: the iteration
};

struct Driver {
    pid_t pid = -1;
};

Driver startDriver(const std::string& dir, const std::string& progressFile,
                   const std::string& errorLog, const char* iterations = nullptr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv{const_cast<char*>(QUOREL_TORTURE_DRIVER),
                            const_cast<char*>(dir.c_str()), const_cast<char*>(progressFile.c_str()),
                            const_cast<char*>(iterations), nullptr};
    Driver driver;
    const int rc =
        ::posix_spawn(&driver.pid, QUOREL_TORTURE_DRIVER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start the torture driver");
    return driver;
}

std::string describeExit(int status) {
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
    return "stopped";
}

class CrashSafety : public ::testing::TestWithParam<Ground> {};

TEST_P(CrashSafety, EveryKillLeavesTheFileBeforeOrAfterTheInterruptedCommit) {
    const Ground ground = GetParam();
    const TempDir menuDir(ground.base);  // holds QUOREL.INI and nothing else
    const TempDir driverDir;             // the progress page and the driver's error log
    const std::string menuFile = menuDir.file(kMenuFileName);
    const std::string progressFile = driverDir.file("progress");
    const std::string errorLog = driverDir.file("stderr");
    const ProgressPage progress(progressFile);
    ReplayedFile expected(ground.base);
    std::mt19937 random(kSeed);

    int kills = 0, killsBeforeMain = 0, killsInCommit = 0, killsAfterRename = 0;
    int killsInCreation = 0, killsLeavingStray = 0;
    long commits = 0, highest = 0, previous = 0;
    size_t mostStrays = 0;
    std::string firstPileUp;
    test::writeFile(menuFile, firstMenuText({}));
    const auto start = Clock::now();

    while (kills < ground.killsWanted && Clock::now() - start < kTimeBudget) {
        // Every 25th start finds no menu file and writes the default one first.
        const bool creating = kills % 25 == 24;
        if (creating) {
            ::unlink(menuFile.c_str());
            previous = 0;
        }
        const bool absentBefore = !test::exists(menuFile);
        const size_t straysBefore = entriesOf(menuDir.path()).size() - (absentBefore ? 0 : 1);
        progress.reset();
        const Driver driver = startDriver(menuDir.path(), progressFile, errorLog);

        // Some kills land in the start itself, the rest anywhere in the loop.
        const bool early = std::uniform_int_distribution<int>(0, 99)(random) < 15;
        const bool started =
            early || waitFor([&] { return progress->started.load() != 0; }, std::chrono::seconds(5),
                             std::chrono::microseconds(20));
        const int delay =
            early ? std::uniform_int_distribution<int>(0, 300)(random)
                  : std::uniform_int_distribution<int>(0, ground.longestDelayMicros)(random);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(driver.pid, SIGKILL);
        int status = 0;
        ::waitpid(driver.pid, &status, 0);
        ++kills;
        ASSERT_TRUE(started) << "kill " << kills << ": the driver did not start within 5 s";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << kills << ": the driver " << describeExit(status)
            << " before it was killed: " << test::readFile(errorLog);

        const long attempted = static_cast<long>(progress->attempted.load());
        const long committed = static_cast<long>(progress->committed.load());
        if (progress->started.load() == 0) ++killsBeforeMain;

        const std::vector<std::string> entries = entriesOf(menuDir.path());
        const size_t strays = entries.size() - (test::exists(menuFile) ? 1 : 0);
        mostStrays = std::max(mostStrays, strays);
        if (strays > straysBefore) ++killsLeavingStray;
        // One interrupted commit may leave its temporary file; the next start
        // must clear it, so strays never pile up.
        if (strays > 1 && firstPileUp.empty())
            firstPileUp = "kill " + std::to_string(kills) + " leaves" + strayList(entries);

        if (!test::exists(menuFile)) {
            ASSERT_TRUE(absentBefore && attempted == 0)
                << "kill " << kills << ": QUOREL.INI is gone after iteration " << previous;
            ++killsInCreation;
            continue;
        }
        const std::string bytes = test::readFile(menuFile);
        const long k = proofs::storedIteration(IniFile(menuDir.path(), kMenuFileName));

        std::set<long> allowed;
        if (attempted == 0) {
            allowed = {previous};
            if (absentBefore) ++killsInCreation;
        } else if (committed == attempted) {
            allowed = {attempted};
        } else {
            allowed = {attempted - 1, attempted};
            ++killsInCommit;
            if (k == attempted) ++killsAfterRename;
        }
        ASSERT_TRUE(allowed.count(k)) << "kill " << kills << ": the file (" << bytes.size()
                                      << " bytes) holds iteration " << k << ", the driver had "
                                      << "begun committing " << attempted << " and finished "
                                      << committed << " (previous start left " << previous << ")";
        const std::string& want = expected.bytesAt(k);
        ASSERT_EQ(bytes.size(), want.size())
            << "kill " << kills << ": iteration " << k << " is torn, first difference at byte "
            << firstDifference(bytes, want);
        ASSERT_TRUE(bytes == want) << "kill " << kills << ": iteration " << k << " differs at byte "
                                   << firstDifference(bytes, want);
        commits += k - previous;
        highest = std::max(highest, k);
        previous = k;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // A start after all those kills runs clean and tidies the directory.
    progress.reset();
    const Driver last = startDriver(menuDir.path(), progressFile, errorLog, "3");
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(last.pid, &status, WNOHANG) == last.pid; },
                        std::chrono::seconds(30), std::chrono::microseconds(20)))
        << "the last start did not finish";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the last start " << describeExit(status) << ": " << test::readFile(errorLog);
    const std::vector<std::string> left = entriesOf(menuDir.path());
    EXPECT_EQ(left.size(), 1u)
        << "after the last start " << left.size() - 1 << " files stand beside QUOREL.INI, e.g."
        << strayList({left.begin(), left.begin() + std::min<std::ptrdiff_t>(4, std::ssize(left))});
    EXPECT_TRUE(test::readFile(menuFile) == expected.bytesAt(previous + 3));

    std::cout << ground.name << ", seed " << kSeed << ": " << kills << " kills in " << seconds
              << " s (" << killsBeforeMain << " before main, " << killsInCreation
              << " around the default file's creation, " << killsInCommit
              << " during a commit, of which " << killsAfterRename << " after its rename); "
              << commits << " commits survived, highest iteration " << highest << "; "
              << killsLeavingStray << " kills added a stray file (at most " << mostStrays
              << " at once)\n";
    EXPECT_EQ(firstPileUp, "") << "temporary files pile up beside QUOREL.INI";
    EXPECT_EQ(kills, ground.killsWanted) << "the time budget ran out";
    // The kills must really land inside commits, or the test proves nothing.
    EXPECT_GE(killsInCommit, kills / 20);
}

// 1,300 kills in all.
INSTANTIATE_TEST_SUITE_P(Grounds, CrashSafety,
                         ::testing::Values(Ground{"in memory", "/dev/shm", 1000, 4000},
                                           Ground{"on disk", nullptr, 300, 60000}),
                         [](const ::testing::TestParamInfo<Ground>& param) {
                             return std::string(param.param.base ? "InMemory" : "OnDisk");
                         });

}  // namespace
}  // namespace quorel
