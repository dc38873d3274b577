// The INI-file object's one write: atomic, through symlinks, keeping mode
// and owner, replaying its edits over a hand edit, and failing cleanly.

#include "menufile/ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "menufile/atomic_file.h"
#include "platform/failure.h"
#include "support/files.h"
#include "support/immutable_file.h"
#include "support/temp_dir.h"

namespace quorel {
namespace {

using test::entriesOf;

// The folder's entries as a set, to take names out of.
std::set<std::string> entrySetOf(const std::string& dir) {
    const std::vector<std::string> names = entriesOf(dir);
    return {names.begin(), names.end()};
}
using test::readFile;
using test::TempDir;
using test::ImmutableFile;
using test::setImmutable;
using test::writeFile;

// The tests hand this to IniFile next to the folder and to the atomic-file functions next to the
// full path; expectWriteFailure expects the failure text to carry it bare, without the folder.
const std::string kName = "QUOREL.INI";
// The CRLF line ends and the blank line between the sections count, because the tests compare
// whole contents byte for byte. A writer that turned \r\n into \n would fail them.
const std::string kBefore = "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nA=a\r\n";
// Must agree with [MENU1] in kBefore: the case "the last section rewritten as it is" leaves the
// bytes alone just because the two match.
const std::vector<KeyValue> kMenu1Before = {{"A", "a"}};

// Commits and expects a WriteFailure. FAIL() returns from this helper alone, so the calling test
// runs on and still checks what the failed commit left on disk. An exception of another type
// passes the catch and fails the test.
void expectWriteFailure(IniFile& ini) {
    try {
        ini.commit();
        FAIL() << "commit succeeded";
    } catch (const WriteFailure& f) {
        EXPECT_STREQ(f.what(), "Unable to write to QUOREL.INI");
    }
}

TEST(IniCommit, WithoutEditsTheFileIsNotTouched) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    struct stat before = {};
    ::stat(dir.file(kName).c_str(), &before);
    // Looking a value up counts as no edit, so the commit that follows has nothing to apply.
    IniFile ini(dir.path(), kName);
    (void)ini.readString("OPTIONS", "Speed", "");
    ini.commit();
    struct stat after = {};
    ::stat(dir.file(kName).c_str(), &after);
    // A replacement by rename would put a new file, with another inode number, at this path.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// One edit whose outcome must equal the bytes it started from. For a new row, `file` has to be
// written in exactly the form the edit would produce, line ends included.
struct SameBytesCase {
    const char* name;
    std::string file;
    // Makes the edits and leaves the commit to the test, which locks the file between the two.
    std::function<void(IniFile&)> edit;
};

// An edit that leaves the bytes as they are is no write at all: the file
// keeps its inode and time stamp, and a file that cannot be written does not
// fail. Both with a file read long after its last change and with one
// changed just before (whose stamp cannot tell a change).
TEST(IniCommit, EditsThatLeaveTheBytesWriteNothing) {
    const std::vector<SameBytesCase> cases = {
        {"a value written again", kBefore,
         [](IniFile& ini) { ini.writeString("OPTIONS", "Speed", "50"); }},
        {"a missing section erased", kBefore,
         [](IniFile& ini) { ini.eraseSection("LASTACTIONS"); }},
        {"the last section rewritten as it is", kBefore,
         [](IniFile& ini) { ini.replaceSection("MENU1", kMenu1Before); }},
        {"a change and its undoing", kBefore,
         [](IniFile& ini) {
             // Speed goes 50, 70, 50: two edits are recorded, yet the outcome equals the file.
             // Whether to write has to be judged by the resulting bytes, not by the presence of
             // edits.
             ini.writeString("OPTIONS", "Speed", "70");
             ini.writeString("OPTIONS", "Speed", "50");
         }},
        {"the load line of WIN.INI, LF lines", "[WINDOWS]\nLoad=a /opt/quorel\n",
         [](IniFile& ini) { ini.writeString("WINDOWS", "Load", "a /opt/quorel"); }},
    };
    for (const SameBytesCase& c : cases) {
        // Each row runs twice, once with a fresh time stamp and once with one moved far back, so
        // the five rows make ten runs.
        for (const bool recent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (recent ? ", changed just before" : ", old file"));
            TempDir dir;
            writeFile(dir.file(kName), c.file);
            if (!recent) {
                // The first entry is the access time and the second the modification time. Both
                // get the same whole second, so a later write could not leave the stamp as it was.
                const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(kName).c_str(), old, 0), 0);
            }
            // Taken after the time stamp has been set back, since that call changes what is
            // compared below.
            struct stat before = {};
            ::stat(dir.file(kName).c_str(), &before);
            {
                // The inner scope ends the lock and the IniFile before the checks, and before the
                // TempDir is destroyed.
                IniFile ini(dir.path(), kName);
                c.edit(ini);
                // Locked after the edits, so that commit is the call that meets the immutable
                // file. Such a file can neither be opened for writing nor be renamed over, so an
                // attempt to write shows up as an exception.
                const ImmutableFile lock(dir.file(kName));
                // Without the flag the run would prove less than it claims, so this fails here,
                // where the tests for unwritable files skip.
                ASSERT_TRUE(lock.ok()) << "no immutable flag on this file system";
                EXPECT_NO_THROW(ini.commit());
            }
            struct stat after = {};
            ::stat(dir.file(kName).c_str(), &after);
            // The inode shows that no other file was moved into place; the time stamp, down to the
            // nanosecond, shows that this one was not rewritten in place.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(readFile(dir.file(kName)), c.file);
            EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{kName});
        }
    }
}

// The same bytes as the file held when read, but the file changed meanwhile:
// the edit is applied to what is there now, and that is written.
TEST(IniCommit, AnEditThatWasAlreadyThereIsWrittenOverAHandEdit) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    // Speed is 50 already, so measured against the file as it was read this edit changes nothing.
    // It must be remembered all the same.
    ini.writeString("OPTIONS", "Speed", "50");
    // The hand edit sets another speed and drops [MENU1] altogether.
    writeFile(dir.file(kName), "[OPTIONS]\r\nSpeed=77\r\n");
    ini.commit();
    // Speed goes from 77 to 50 by the replayed edit, and [MENU1] stays gone. Writing out the
    // contents read earlier would have brought it back.
    EXPECT_EQ(readFile(dir.file(kName)), "[OPTIONS]\r\nSpeed=50\r\n");
}

TEST(IniCommit, AHandEditMadeMeanwhileSurvives) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "LastDate", "16-12-2026");
    // Replacing takes the whole section: the line A=a goes, and B=b stands alone in its place.
    ini.replaceSection("MENU1", {{"B", "b"}});
    // The same size, at once: only the content tells the change.
    writeFile(dir.file(kName), "[OPTIONS]\r\nSpeed=70\r\n\r\n[MENU1]\r\nA=a\r\n");
    ini.commit();
    // Speed=70 comes from the hand edit, LastDate and B=b from the replay. The new key lands after
    // the last key of its section, before the blank line that parts it from [MENU1].
    EXPECT_EQ(readFile(dir.file(kName)),
              "[OPTIONS]\r\nSpeed=70\r\nLastDate=16-12-2026\r\n\r\n[MENU1]\r\nB=b\r\n");
}

TEST(IniCommit, AFileThatVanishedMeanwhileIsMadeAnew) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "Speed", "40");
    ::unlink(dir.file(kName).c_str());
    ini.commit();
    // The edit is replayed over nothing, so the new file holds just the section and key it names.
    // [MENU1], known from the first reading, is not restored.
    EXPECT_EQ(readFile(dir.file(kName)), "[OPTIONS]\r\nSpeed=40\r\n");
}

TEST(IniCommit, ASymlinkStaysAndItsTargetIsWritten) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("dotfiles"));
    // The link made next is relative, so it resolves from the folder that holds the link, not from
    // the working directory of the test.
    writeFile(dir.file("dotfiles/quorel.ini"), kBefore);
    ::symlink("dotfiles/quorel.ini", dir.file(kName).c_str());
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "Speed", "10");
    ini.commit();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(kName)));
    // read_symlink gives the text stored in the link, so a link made anew with an absolute path
    // would fail here too.
    EXPECT_EQ(std::filesystem::read_symlink(dir.file(kName)), "dotfiles/quorel.ini");
    EXPECT_EQ(readFile(dir.file("dotfiles/quorel.ini")),
              "[OPTIONS]\r\nSpeed=10\r\n\r\n[MENU1]\r\nA=a\r\n");
    // A rename works within one file system, so the temporary file belongs beside the target. This
    // is the folder where a forgotten one would lie.
    EXPECT_EQ(entriesOf(dir.file("dotfiles")), std::vector<std::string>{"quorel.ini"});
}

TEST(IniCommit, ModeAndOwnerAreKept) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    ::chmod(dir.file(kName).c_str(), 0640);
    // Giving a file away needs root; for an ordinary user this test fails rather than skips.
    ASSERT_EQ(::chown(dir.file(kName).c_str(), 65534, 65534), 0);
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "Speed", "10");
    ini.commit();
    struct stat st = {};
    ASSERT_EQ(::stat(dir.file(kName).c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits. A new file renamed into place starts with the process's own owner and a default
    // mode, so both have to be carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(IniCommit, AnUnwritableFileFailsAndStaysAsItWas) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    ini.replaceSection("MENU1", {{"B", "b"}});
    // Locked after the edit is recorded, so the failure belongs to the commit. Declared after the
    // TempDir, the lock is destroyed before it.
    const ImmutableFile lock(dir.file(kName));
    if (!lock.ok()) GTEST_SKIP() << "no immutable flag on this file system";
    expectWriteFailure(ini);
    EXPECT_EQ(readFile(dir.file(kName)), kBefore);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{kName});
}

TEST(IniCommit, AnUnwritableDirectoryFailsAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "Speed", "10");
    // In an immutable folder no entry can be made, removed or renamed, while the file itself could
    // still be opened for writing. A writer that fell back to writing in place would succeed here
    // and fail the test.
    const ImmutableFile lock(dir.path());
    if (!lock.ok()) GTEST_SKIP() << "no immutable flag on this file system";
    expectWriteFailure(ini);
    EXPECT_EQ(readFile(dir.file(kName)), kBefore);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{kName});
}

// A user who may write the directory but not the file: a rename would get
// past the file's mode, so the write must refuse on its own.
TEST(IniCommit, AReadOnlyFileFailsForAnOrdinaryUser) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    writeFile(dir.file(kName), kBefore);
    ::chmod(dir.file(kName).c_str(), 0644);
    // Dropping root cannot be undone, so a child process does it and reports through its exit
    // status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. The child leaves by _exit, which runs no destructors, so its copy of the TempDir
        // does not remove the folder under the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        IniFile ini(dir.path(), kName);
        ini.writeString("OPTIONS", "Speed", "10");
        try {
            ini.commit();
        } catch (const WriteFailure&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 3: could not drop privileges";
    EXPECT_EQ(readFile(dir.file(kName)), kBefore);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{kName});
}

TEST(IniCommit, ADirectoryInTheFilesPlaceReadsEmptyAndFailsToWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(kName));
    IniFile ini(dir.path(), kName);
    // A directory in the file's place is no error for a reader: the caller's default, here 30,
    // comes back.
    EXPECT_EQ(ini.readInteger("OPTIONS", "Speed", 30), 30);
    EXPECT_TRUE(ini.readSection("MENU1").empty());
    ini.writeString("OPTIONS", "Speed", "10");
    expectWriteFailure(ini);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(kName)));
}

TEST(IniCommit, AMissingDirectoryFails) {
    TempDir dir;
    IniFile ini(dir.file("gone"), kName);
    ini.writeString("OPTIONS", "Speed", "10");
    expectWriteFailure(ini);
    // The failed commit must not create the folder on its way.
    EXPECT_FALSE(test::exists(dir.file("gone")));
}

// Names a user, an editor or a backup tool may give files beside the menu
// file, each close to the writer's temporary names ".QUOREL.INI.quorel-tmp-"
// and six small letters or digits. None of them is ever removed.
const std::vector<std::string> kNearMissNames = {
    ".QUOREL.INI.backup",  // six letters, the old temporary pattern
    ".QUOREL.INI.before",
    ".QUOREL.INI.k1ll3d",
    ".QUOREL.INI.notours",
    ".QUOREL.INI.quorel-tmp-abc12",    // one character short
    ".QUOREL.INI.quorel-tmp-abc1234",  // one character more
    ".QUOREL.INI.quorel-tmp-ABC123",   // capitals
    ".QUOREL.INI.quorel-tmp-abc_12",
    ".QUOREL.INI.quorel-tmp-abc123~",
    ".QUOREL.INI.quorel-tmp-abc123.bak",
    ".QUOREL.INI.quorel-tmp-",
    ".quorel.ini.quorel-tmp-abc123",  // another file's name
    ".QUOREL.INIX.quorel-tmp-abc123",
    "QUOREL.INI.quorel-tmp-abc123",  // no leading dot
    ".WIN.INI.quorel-tmp-abc123",    // another file's leftover
    "QUOREL.INI~",
    "QUOREL.INI.bak",
    ".QUOREL.INI.swp",
    "#QUOREL.INI#",
};
// What a writer killed between its link and its rename leaves.
const std::string kLeftover = ".QUOREL.INI.quorel-tmp-k1ll3d";

struct NearMissCase {
    const char* name;
    bool throughSymlink;  // QUOREL.INI a symlink into a dotfiles folder
    // Gets the folder where QUOREL.INI is found, whether as a file or as a link, not the folder
    // the link leads to.
    std::function<void(const std::string& dir)> operation;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter in
// place of the raw bytes.
void PrintTo(const NearMissCase& c, std::ostream* os) {
    *os << c.name << (c.throughSymlink ? " through a symlink" : "");
}

class NearMissNames : public ::testing::TestWithParam<NearMissCase> {};

TEST_P(NearMissNames, AreNeverRemovedAndOnlyTheWritersOwnLeftoverIs) {
    const NearMissCase& c = GetParam();
    TempDir dir;
    // Made without the symlink as well. Then nothing leads into it, and it must come through the
    // operation unchanged.
    const std::string dotfiles = dir.file("dotfiles");
    std::filesystem::create_directory(dotfiles);
    // Where the file really is, and so where its writer works.
    const std::string home = c.throughSymlink ? dotfiles : dir.path();
    writeFile(home + "/" + kName, kBefore);
    if (c.throughSymlink) ::symlink("dotfiles/QUOREL.INI", dir.file(kName).c_str());
    for (const std::string& folder : {dir.path(), dotfiles}) {
        for (const std::string& name : kNearMissNames)
            writeFile(folder + "/" + name, "mine: " + name);
        // A folder and a link under the exact temporary name are not a writer's leftover either.
        std::filesystem::create_directory(folder + "/.QUOREL.INI.quorel-tmp-fo1der");
        ::symlink("QUOREL.INI", (folder + "/.QUOREL.INI.quorel-tmp-l1nk00").c_str());
    }
    // Placed just where the writer works, so one name in one of the two folders is expected to
    // vanish.
    writeFile(home + "/" + kLeftover, "half");
    const std::set<std::string> before = entrySetOf(dir.path());
    const std::set<std::string> beforeInDotfiles = entrySetOf(dotfiles);

    c.operation(dir.path());

    // With the symlink, dotfiles loses kLeftover and the outer folder stays the same; without it,
    // the other way round.
    std::set<std::string> expected = before, expectedDotfiles = beforeInDotfiles;
    (c.throughSymlink ? expectedDotfiles : expected).erase(kLeftover);
    EXPECT_EQ(entrySetOf(dir.path()), expected);
    EXPECT_EQ(entrySetOf(dotfiles), expectedDotfiles);
    // Equal names do not show equal files: one overwritten in place would still be listed, so each
    // content is read back.
    for (const std::string& folder : {dir.path(), dotfiles}) {
        for (const std::string& name : kNearMissNames) {
            EXPECT_EQ(readFile(folder + "/" + name), "mine: " + name) << folder << "/" << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , NearMissNames,
    ::testing::ValuesIn(std::vector<NearMissCase>{
        {"replace", false,
         [](const std::string& d) { replaceFileAtomically(d + "/" + kName, "[A]\r\n", kName); }},
        {"replace", true,
         [](const std::string& d) { replaceFileAtomically(d + "/" + kName, "[A]\r\n", kName); }},
        {"commit", false,
         [](const std::string& d) {
             IniFile ini(d, kName);
             ini.writeString("OPTIONS", "Speed", "10");
             ini.commit();
         }},
        {"commit", true,
         [](const std::string& d) {
             IniFile ini(d, kName);
             ini.writeString("OPTIONS", "Speed", "10");
             ini.commit();
         }},
        {"clean-up", false,
         [](const std::string& d) { removeStaleTemporaryFiles(d + "/" + kName); }},
        {"clean-up", true,
         [](const std::string& d) { removeStaleTemporaryFiles(d + "/" + kName); }},
        {"create", false,
         [](const std::string& d) {
             // QUOREL.INI exists, so nothing is created, yet the leftover is expected to be gone
             // as after the other operations.
             EXPECT_FALSE(createFileWhole(d + "/" + kName, "new", kName));
         }},
        {"create", true,
         [](const std::string& d) {
             EXPECT_FALSE(createFileWhole(d + "/" + kName, "new", kName));
         }},
    }),
    [](const auto& testCase) {
        std::string name = std::string(testCase.param.name) +
                           (testCase.param.throughSymlink ? "ThroughSymlink" : "");
        // Test names may not hold a dash: "clean-up" through a symlink becomes
        // "cleanupThroughSymlink".
        std::erase(name, '-');
        return name;
    });

TEST(AtomicFile, CreateWholeNeverReplacesAFile) {
    TempDir dir;
    // An empty file is still a file, so it counts as taken.
    writeFile(dir.file(kName), "");
    EXPECT_FALSE(createFileWhole(dir.file(kName), "new", kName));
    EXPECT_EQ(readFile(dir.file(kName)), "");
    EXPECT_TRUE(createFileWhole(dir.file("other"), "new", kName));
    EXPECT_EQ(readFile(dir.file("other")), "new");
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{kName, "other"}));
}

TEST(AtomicFile, ReplaceCreatesAMissingFileWithTheUsualMode) {
    TempDir dir;
    // The umask belongs to the whole process. It is fixed at 022 so that the mode is known, 0666
    // without 022 being 0644, and put back before the first assertion, which could leave the test
    // early.
    const mode_t old = ::umask(022);
    replaceFileAtomically(dir.file("quorel.desktop"), "[Desktop Entry]\n", "quorel.desktop");
    ::umask(old);
    struct stat st = {};
    ASSERT_EQ(::stat(dir.file("quorel.desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(dir.file("quorel.desktop")), "[Desktop Entry]\n");
}

}  // namespace
}  // namespace quorel
