/*
 * Calls the folder, directory, file and program path functions against the real file system,
 * environment and process state. The config folder functions take no argument, so the tests steer
 * them by pointing XDG_CONFIG_HOME or HOME into a temporary folder first. Environment, umask and
 * current directory belong to the whole process, so they are put back: by ScopedEnv's destructor,
 * by the fixture's TearDown, or by hand inside the test.
 */
#include "platform/linux/system_services.h"
#include "platform/linux/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/failure.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel::os {
namespace {

using quorel::test::TempDir;

// Sets or unsets an environment variable for one test, then puts it back.
class ScopedEnv {
public:
    // The old value is copied before the change, since setenv and unsetenv may invalidate the
    // pointer getenv gave. A null value unsets the variable, while "" sets it to an empty one.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    // Without a value when the variable was not set, so that the destructor unsets it again
    // instead of leaving it as "".
    std::optional<std::string> old_;
};

// Gives 0 when stat fails, so a missing path cannot pass for 0700. The mask 07777 drops the file
// type bits.
mode_t modeOf(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

bool isDirectory(const std::string& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(WindowsDirectory, IsMadeUnderXdgConfigHomeWithOwnerOnlyMode) {
    TempDir home;
    const std::string config = home.file("deep/config");
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    // Under 022 a folder asked for with 0777 would come out as 0755, so the 0700 below cannot be
    // owed to a strict umask of the caller.
    const mode_t oldMask = ::umask(022);
    const std::string dir = windowsDirectory();
    ::umask(oldMask);
    EXPECT_EQ(dir, config + "/quorel");
    EXPECT_TRUE(isDirectory(dir));
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(config), 0700u);  // parents made too
    EXPECT_EQ(modeOf(home.file("deep")), 0700u);
    EXPECT_EQ(windowsDirectory(), dir);  // a second call finds it
}

// The XDG rule: a value that is not an absolute path counts as unset. Taken
// from the current directory it would lead one folder deeper at every
// showing of a menu, each with fresh default files.
TEST(WindowsDirectory, FallsBackToDotConfigWhenXdgIsUnsetEmptyOrRelative) {
    // The cast gives the list one element type; nullptr beside string literals would not deduce.
    // The leading blank makes " /abs" relative.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "config", "./config",
                                 "../config", "config/deeper", "~/.config", " /abs"}) {
        SCOPED_TRACE(xdgValue ? std::string("XDG_CONFIG_HOME=\"") + xdgValue + "\""
                              : std::string("XDG_CONFIG_HOME unset"));
        TempDir home;
        TempDir cwd;
        char previous[PATH_MAX];
        ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(::chdir(cwd.path().c_str()), 0);
        ScopedEnv homeVar("HOME", home.path().c_str());
        ScopedEnv xdg("XDG_CONFIG_HOME", xdgValue);
        EXPECT_EQ(windowsDirectory(), home.path() + "/.config/quorel");
        EXPECT_TRUE(isDirectory(home.path() + "/.config/quorel"));
        EXPECT_EQ(autostartDirectory(), home.path() + "/.config/autostart");
        // Nothing was made under the current directory.
        EXPECT_EQ(::rmdir(cwd.path().c_str()), 0) << "something was made in the current directory";
        // rmdir succeeds only on an empty folder, which makes the call above the check. The folder
        // is then put back at the path cwd holds.
        ASSERT_EQ(::mkdir(cwd.path().c_str(), 0700), 0);
        // The process still sits in the removed folder, not in the new one of the same name;
        // getcwd would fail there in the next round.
        ASSERT_EQ(::chdir(previous), 0);
    }
}

TEST(WindowsDirectory, KeepsTheModeOfAFolderThatExists) {
    TempDir home;
    // The umask cuts mkdir's mode, under 077 to 0700, so chmod sets 0755 outright; a kept mode
    // could otherwise look like a tightened one.
    ASSERT_EQ(::mkdir(home.file("quorel").c_str(), 0755), 0);
    ::chmod(home.file("quorel").c_str(), 0755);
    ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
    EXPECT_EQ(windowsDirectory(), home.file("quorel"));
    EXPECT_EQ(modeOf(home.file("quorel")), 0755u);
}

TEST(WindowsDirectory, AFileInItsPlaceIsAFailure) {
    TempDir home;
    test::writeFile(home.file("quorel"), "");
    ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
    EXPECT_THROW(windowsDirectory(), Failure);
}

TEST(AutostartDirectory, FollowsXdgConfigHomeAndIsNotCreated) {
    TempDir home;
    ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
    EXPECT_EQ(autostartDirectory(), home.path() + "/autostart");
    EXPECT_FALSE(test::exists(home.path() + "/autostart"));
}

// TearDown runs before the members are destroyed, so the process has left dir_ by the time that
// object goes.
class CurrentDirectory : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr); }
    void TearDown() override { EXPECT_EQ(::chdir(previous_), 0); }
    TempDir dir_;
    char previous_[PATH_MAX];
};

TEST_F(CurrentDirectory, ChangesTheProcessDirectory) {
    setCurrentDirectory(dir_.path());
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), dir_.path());
    setCurrentDirectory(".");
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), dir_.path());
}

struct ChdirCase {
    std::string name;  // relative to the test's directory
    int code;
    std::string message;
};

void PrintTo(const ChdirCase& c, std::ostream* os) { *os << '"' << c.name.substr(0, 40) << '"'; }

class CurrentDirectoryFails : public CurrentDirectory,
                              public testing::WithParamInterface<ChdirCase> {};

TEST_P(CurrentDirectoryFails, WithTheMessageOfItsCode) {
    test::writeFile(dir_.file("file"), "x");
    const std::string target = dir_.path() + "/" + GetParam().name;
    try {
        setCurrentDirectory(target);
        ADD_FAILURE() << "no failure for " << target;
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, GetParam().code);
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), std::string(previous_));  // unchanged
}

// The name of 300 letters is over Linux's limit of 255 bytes for one path component. The last row
// passes its length, 8, because a string built from the bare literal would end at the leading NUL.
// Were the target cut at that NUL, it would name dir_ itself and chdir would succeed.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentDirectoryFails,
    testing::Values(ChdirCase{"missing", 2, "File not found"},
                    ChdirCase{"missing/deeper", 2, "File not found"},
                    ChdirCase{"file", 3, "Invalid filename"},
                    ChdirCase{"file/x", 3, "Invalid filename"},
                    ChdirCase{std::string(300, 'n') + "/x", 3, "Invalid filename"},
                    ChdirCase{std::string("\0missing", 8), 3, "Invalid filename"}),
    [](const auto& row) { return test::paramName(row.param.name.substr(0, 40), true); });

TEST_F(CurrentDirectory, AFolderWithoutAccessIsAccessDenied) {
    const std::string locked = dir_.file("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
    ::chmod(dir_.path().c_str(), 0755);  // the unprivileged child must reach it
    // Root ignores modes: try it as nobody, in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // The child leaves by _exit on each path, so it runs neither the destructors, which belong
        // to the parent's objects too, nor the remaining tests.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        try {
            setCurrentDirectory(locked);
            ::_exit(91);
        } catch (const EInOutError& e) {
            if (std::string(e.what()) != "File access denied" || e.ErrorCode != 5) ::_exit(92);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal must
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90 no privilege drop, 91 no failure, 92 wrong failure";
}

TEST(FileExists, OnlyForARegularFile) {
    TempDir dir;
    test::writeFile(dir.file("file"), "");
    ::mkdir(dir.file("folder").c_str(), 0700);
    ::symlink(dir.file("file").c_str(), dir.file("link").c_str());
    ::symlink(dir.file("gone").c_str(), dir.file("dangling").c_str());
    EXPECT_TRUE(fileExists(dir.file("file")));
    // A link counts as what it points to: true for the one to a file, false for the dangling one.
    EXPECT_TRUE(fileExists(dir.file("link")));
    EXPECT_FALSE(fileExists(dir.file("folder")));
    EXPECT_FALSE(fileExists(dir.file("gone")));
    EXPECT_FALSE(fileExists(dir.file("dangling")));
}

TEST(ProgramPath, IsTheRunningTestsOwnFile) {
    const std::string path = programPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "unit_system_services_test");
}

}  // namespace
}  // namespace quorel::os
