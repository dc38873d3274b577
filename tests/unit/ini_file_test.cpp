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
#include <string>

#include "menufile/atomic_file.h"
#include "platform/failure.h"
#include "support/fake_platform.h"
#include "support/immutable_file.h"

namespace quorel {
namespace {

using test::entriesOf;
using test::readFile;
using test::TempDir;
using test::ImmutableFile;
using test::setImmutable;
using test::writeFile;

const std::string kName = "QUOREL.INI";
const std::string kBefore = "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nA=a\r\n";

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
    struct stat before {};
    ::stat(dir.file(kName).c_str(), &before);
    IniFile ini(dir.path(), kName);
    (void)ini.readString("OPTIONS", "Speed", "");
    ini.commit();
    struct stat after {};
    ::stat(dir.file(kName).c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(IniCommit, AHandEditMadeMeanwhileSurvives) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "LastDate", "16-12-2026");
    ini.replaceSection("MENU1", {{"B", "b"}});
    // The same size, at once: only the content tells the change.
    writeFile(dir.file(kName), "[OPTIONS]\r\nSpeed=70\r\n\r\n[MENU1]\r\nA=a\r\n");
    ini.commit();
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
    EXPECT_EQ(readFile(dir.file(kName)), "[OPTIONS]\r\nSpeed=40\r\n");
}

TEST(IniCommit, ASymlinkStaysAndItsTargetIsWritten) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("dotfiles"));
    writeFile(dir.file("dotfiles/quorel.ini"), kBefore);
    ::symlink("dotfiles/quorel.ini", dir.file(kName).c_str());
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "Speed", "10");
    ini.commit();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(kName)));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file(kName)), "dotfiles/quorel.ini");
    EXPECT_EQ(readFile(dir.file("dotfiles/quorel.ini")),
              "[OPTIONS]\r\nSpeed=10\r\n\r\n[MENU1]\r\nA=a\r\n");
    EXPECT_EQ(entriesOf(dir.file("dotfiles")), std::vector<std::string>{"quorel.ini"});
}

TEST(IniCommit, ModeAndOwnerAreKept) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    ::chmod(dir.file(kName).c_str(), 0640);
    ASSERT_EQ(::chown(dir.file(kName).c_str(), 65534, 65534), 0);
    IniFile ini(dir.path(), kName);
    ini.writeString("OPTIONS", "Speed", "10");
    ini.commit();
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(kName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(IniCommit, AnUnwritableFileFailsAndStaysAsItWas) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    IniFile ini(dir.path(), kName);
    ini.replaceSection("MENU1", {{"B", "b"}});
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
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 3: could not drop privileges";
    EXPECT_EQ(readFile(dir.file(kName)), kBefore);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{kName});
}

TEST(IniCommit, ADirectoryInTheFilesPlaceReadsEmptyAndFailsToWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(kName));
    IniFile ini(dir.path(), kName);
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
    EXPECT_FALSE(test::exists(dir.file("gone")));
}

TEST(AtomicFile, AWriteClearsTemporaryFilesThatAKilledWriterLeft) {
    TempDir dir;
    writeFile(dir.file(kName), kBefore);
    writeFile(dir.file(".QUOREL.INI.k1ll3d"), "half");
    writeFile(dir.file(".QUOREL.INI.notours"), "a user's file");
    writeFile(dir.file(".WIN.INI.abcdef"), "another file's");
    replaceFileAtomically(dir.file(kName), "[A]\r\n", kName);
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{".QUOREL.INI.notours", ".WIN.INI.abcdef", kName}));
    EXPECT_EQ(readFile(dir.file(kName)), "[A]\r\n");
}

TEST(AtomicFile, CreateWholeNeverReplacesAFile) {
    TempDir dir;
    writeFile(dir.file(kName), "");
    EXPECT_FALSE(createFileWhole(dir.file(kName), "new", kName));
    EXPECT_EQ(readFile(dir.file(kName)), "");
    EXPECT_TRUE(createFileWhole(dir.file("other"), "new", kName));
    EXPECT_EQ(readFile(dir.file("other")), "new");
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{kName, "other"}));
}

TEST(AtomicFile, ReplaceCreatesAMissingFileWithTheUsualMode) {
    TempDir dir;
    const mode_t old = ::umask(022);
    replaceFileAtomically(dir.file("quorel.desktop"), "[Desktop Entry]\n", "quorel.desktop");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("quorel.desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(dir.file("quorel.desktop")), "[Desktop Entry]\n");
}

}  // namespace
}  // namespace quorel
