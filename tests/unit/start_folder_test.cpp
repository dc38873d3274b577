// The folder a launched program starts in, checked on real files: why it
// cannot be entered, as the user is told it, and that the check enters none.
#include "platform/start_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel::test {
namespace {

// The search goes on from the start of the text just put in, so the path must not contain %D
// itself. Text without %D comes back unchanged, and a NUL in it is kept.
std::string replaced(std::string text, const std::string& path) {
    for (auto at = text.find("%D"); at != std::string::npos; at = text.find("%D", at))
        text.replace(at, 2, path);
    return text;
}

// Both texts are patterns, because the TempDir path is known only when the test runs.
struct FolderCase {
    const char* rule;
    std::string folder;                 // %D is the test's folder
    std::optional<std::string> reason;  // %D likewise; none: a program starts there
    friend void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.rule; }
};

// Each row gets a new folder with one entry of each kind the table names: a folder, a file, a link
// to a folder, a link to nothing and a link to itself.
class StartFolder : public testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        // Noted before the check runs, so that the test can compare the working folder afterwards.
        ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr);
        std::filesystem::create_directory(dir_.file("work"));
        writeFile(dir_.file("notes.txt"), "a list\n");
        // A relative link target is resolved from the folder the link lies in, so this leads to
        // work beside it, whatever the working folder is.
        std::filesystem::create_directory_symlink("work", dir_.file("to work"));
        // Nothing named gone is ever made, which the rows for removed folders rely on too.
        std::filesystem::create_symlink("gone", dir_.file("dangling"));
        std::filesystem::create_symlink("loop", dir_.file("loop"));
    }
    TempDir dir_;
    char previous_[PATH_MAX];
};

TEST_P(StartFolder, IsToldByItsReasonNamingIt) {
    const FolderCase& c = GetParam();
    // No reason in the row stays nullopt, which is the answer for a folder that can be entered; an
    // empty text would be a different result.
    const std::optional<std::string> expected =
        c.reason ? std::optional(replaced(*c.reason, dir_.path())) : std::nullopt;
    EXPECT_EQ(startFolderFault(replaced(c.folder, dir_.path())), expected);
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, previous_) << "the check entered a folder";
}

// A trailing /. is left out of the message, so %D/gone/bin/. is named as %D/gone/bin. What follows
// a file decides the wording: notes.txt/. is "not a folder", but notes.txt/sub "does not exist".
// The 300 letters exceed the 255 bytes Linux file systems commonly allow for a name.
INSTANTIATE_TEST_SUITE_P(
    Table, StartFolder,
    testing::Values(
        FolderCase{"a folder", "%D/work", std::nullopt},
        FolderCase{"a program's folder", "%D/work/.", std::nullopt},
        FolderCase{"a link to a folder", "%D/to work/.", std::nullopt},
        FolderCase{"the root", "/.", std::nullopt},
        FolderCase{"a removed folder", "%D/gone", "the folder %D/gone does not exist"},
        FolderCase{"a program's folder under a removed one", "%D/gone/bin/.",
                   "the folder %D/gone/bin does not exist"},
        FolderCase{"a link to nothing", "%D/dangling", "the folder %D/dangling does not exist"},
        FolderCase{"a file", "%D/notes.txt", "%D/notes.txt is not a folder"},
        FolderCase{"a program's folder that is a file", "%D/notes.txt/.",
                   "%D/notes.txt is not a folder"},
        FolderCase{"a folder under a file", "%D/notes.txt/sub",
                   "the folder %D/notes.txt/sub does not exist"},
        FolderCase{"a link to itself", "%D/loop",
                   "the folder %D/loop cannot be entered: Too many levels of symbolic links"},
        FolderCase{
            "a name too long", "%D/" + std::string(300, 'n'),
            "the folder %D/" + std::string(300, 'n') + " cannot be entered: File name too long"},
        FolderCase{"a name holding a NUL", std::string("%D/work\0/gone", 12),
                   "the folder %D/work cannot be entered: its name holds a NUL byte"}),
    [](const auto& row) { return paramName(row.param.rule); });

// A folder without the permission to search it cannot be entered. Root
// ignores modes: the check runs as nobody, in a child.
TEST(StartFolderAccess, AFolderThatCannotBeSearchedCannotBeEntered) {
    // The folder is opened to others because the child, running as nobody, has to pass through it
    // to reach the two folders inside.
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string locked = dir.file("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("open").c_str(), 0755), 0);
    // Read and write without the search bit: not even the owner can enter it, which the branch for
    // ordinary users needs.
    ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
    // An ordinary user is bound by the modes already, so no child is needed.
    if (::geteuid() != 0) {
        EXPECT_EQ(startFolderFault(locked),
                  "the folder " + locked + " cannot be entered: Permission denied");
        return;
    }
    // The privileges are dropped in a child because the change cannot be undone, and the test
    // process must stay root for the last check.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. The child
        // reports by exit code, as a failed EXPECT there would not reach the parent, and leaves by
        // _exit so that no destructors or exit handlers of the copied test run.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        if (startFolderFault(locked) !=
            "the folder " + locked + " cannot be entered: Permission denied")
            ::_exit(91);
        if (startFolderFault(dir.file("open")) != std::nullopt) ::_exit(92);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "90 no privilege drop, 91 wrong reason for the locked folder, 92 the open one failed";
    EXPECT_EQ(startFolderFault(locked), std::nullopt) << "root may enter any folder";
}

}  // namespace
}  // namespace quorel::test
