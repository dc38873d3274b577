// The start-up entry as the files show it: WIN.INI's load line and the
// session's autostart entry after a start, under both switches.

#include "strip/start_up/start_up_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "menufile/ini_file.h"
#include "platform/exception_guard.h"
#include "platform/failure.h"
#include "strip/rules/autostart_entry.h"
#include "support/fake_platform.h"
#include "support/immutable_file.h"
#include "support/param_name.h"

namespace quorel {
namespace {

using test::exists;
using test::readFile;
using test::writeFile;
using test::ImmutableFile;

// Gives the modification time as text to be compared for equality only: the nanoseconds are not
// padded, so the texts do not sort by time. A file that cannot be examined reads as "missing", so
// a comparison also notices one that vanished.
std::string stampOf(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Moves the file's times far into the past, so that a later write shows in the stamp even if it
// follows within the same tick of the clock. The ASSERT leaves just this helper, not the test that
// called it.
void setOldStamp(const std::string& path) {
    const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The mask removes the file type and keeps the permission bits with setuid, setgid and sticky. The
// -1 for a file that cannot be examined equals no real mode.
int modeOf(const std::string& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// One TempDir holds WIN.INI, the menu file and the autostart folder. The tests set up files there,
// call updateLoadLine with the fake platform and look at what is on disk.
class StartUpEntry : public ::testing::Test {
protected:
    StartUpEntry() : platform(dir.path()) {
        platform.program = "/opt/tools/QUOREL.EXE";
        // Only the path is set. Neither config nor autostart exists yet, so a test that needs them
        // beforehand makes them itself.
        platform.autostartDir = dir.file("config/autostart");
    }

    std::string winIni() const { return dir.file("WIN.INI"); }
    std::string entryFile() const { return platform.autostartDir + "/quorel.desktop"; }
    // Opens WIN.INI anew on each call and so gives what is on disk at that moment, not what an
    // earlier IniFile held.
    std::string loadLine() const {
        return IniFile(dir.path(), "WIN.INI").readString("WINDOWS", "Load", "<missing>");
    }
    // Looks for Exec= at the start of a line, so a key such as TryExec is not taken for it. The
    // match begins at the line break before the key, hence the + 1. If no line break follows, the
    // length comes out larger than the rest and substr stops at the end of the text.
    std::string execLine() const {
        const std::string entry = readFile(entryFile());
        const auto start = entry.find("\nExec=");
        if (start == std::string::npos) return "<no Exec line>";
        return entry.substr(start + 1, entry.find('\n', start + 1) - start - 1);
    }

    // Must stay above platform: members are made in the order of declaration, and platform is
    // built from this folder's path.
    test::TempDir dir;
    test::FakePlatform platform;
};

TEST_F(StartUpEntry, AFirstStartWithNoFilesEntersThePathAndTheAutostartEntry) {
    updateLoadLine(platform);

    EXPECT_EQ(loadLine(), "/opt/tools/QUOREL.EXE");
    EXPECT_EQ(execLine(), "Exec=/opt/tools/QUOREL.EXE");
    // Both levels of the path were missing, and each has to be made for the user alone.
    EXPECT_EQ(modeOf(dir.file("config")), 0700);
    EXPECT_EQ(modeOf(platform.autostartDir), 0700);
    EXPECT_FALSE(exists(dir.file("QUOREL.INI"))) << "the menu file is only read here";

    // The validator is an outside program. Its absence skips the test only after all the checks
    // above have run.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
    }
    const std::string check = "desktop-file-validate '" + entryFile() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << readFile(entryFile());
}

TEST_F(StartUpEntry, OnlyTheLoadLineChangesAndOtherProgramsKeepTheirOrder) {
    // The load line names the program twice, in two folders and two spellings, with other programs
    // around it and a double blank. NOTEPAD.EXE and xclock must stay in their order, both old
    // entries go, and the present path is added at the end. The key keeps its small letters and
    // the hand-written lines around it stay.
    writeFile(winIni(),
              "; written by hand\n"
              "[windows]\n"
              "run=calc.exe\n"
              "load=NOTEPAD.EXE C:\\OLD\\QUOREL.EXE  /usr/bin/xclock /old/quorel.exe\n"
              "Beep=yes\n"
              "\n"
              "[QUOREL]\n"
              "AutoLoad=1\n");
    updateLoadLine(platform);

    EXPECT_EQ(readFile(winIni()),
              "; written by hand\n"
              "[windows]\n"
              "run=calc.exe\n"
              "load=NOTEPAD.EXE /usr/bin/xclock /opt/tools/QUOREL.EXE\n"
              "Beep=yes\n"
              "\n"
              "[QUOREL]\n"
              "AutoLoad=1\n");
}

// A start whose entries are already right writes neither file: no
// replacement, no sync, and so no failure where they cannot be written.
TEST_F(StartUpEntry, FilesThatWouldComeOutTheSameAreNotWritten) {
    // The line is already what a start would write, so the start below has only the autostart
    // entry to make.
    writeFile(winIni(), "[WINDOWS]\nLoad=NOTEPAD.EXE /opt/tools/QUOREL.EXE\n");
    updateLoadLine(platform);
    const std::string winIniBytes = readFile(winIni());
    const std::string entryBytes = readFile(entryFile());
    // From here on both files have the same old time, which is why a single stamp serves for both
    // comparisons.
    setOldStamp(winIni());
    setOldStamp(entryFile());
    const std::string oldStamp = stampOf(winIni());
    {
        // Permission bits would not stop root, but the immutable flag does, for writing in place
        // and for replacing by rename alike. The inner block ends both locks before the files are
        // compared.
        const ImmutableFile lockedWinIni(winIni());
        const ImmutableFile lockedEntry(entryFile());
        ASSERT_TRUE(lockedWinIni.ok() && lockedEntry.ok())
            << "this file system has no immutable flag";
        // An attempt to write either file would fail on the flag and come out as an exception.
        EXPECT_NO_THROW(updateLoadLine(platform));
    }
    EXPECT_EQ(readFile(winIni()), winIniBytes);
    EXPECT_EQ(readFile(entryFile()), entryBytes);
    EXPECT_EQ(stampOf(winIni()), oldStamp) << "WIN.INI was written";
    EXPECT_EQ(stampOf(entryFile()), oldStamp) << "the autostart entry was written";
}

TEST_F(StartUpEntry, AStaleAutostartEntryIsReplaced) {
    ::mkdir(dir.file("config").c_str(), 0700);
    ::mkdir(platform.autostartDir.c_str(), 0700);
    writeFile(entryFile(), "[Desktop Entry]\nType=Application\nName=Quorel\nExec=/old/quorel\n");
    updateLoadLine(platform);
    // The expected text comes from autostartEntryText, so this shows that the old entry was
    // replaced as a whole, not what the format looks like.
    EXPECT_EQ(readFile(entryFile()), autostartEntryText("/opt/tools/QUOREL.EXE"));
}

// The lines are what the user's copy holds besides its Exec line, and the two flags say which
// switches must be found in the rewritten entry.
struct DisableCase {
    const char* name;
    std::string lines;  // of the user's copy, after its Exec line
    // True if the new entry must have the line Hidden=true, false if it must not.
    bool hidden;
    // True expects the GNOME key as false, and false expects it as true: one of the two lines has
    // to be there in either case.
    bool gnomeDisabled;
};

void PrintTo(const DisableCase& c, std::ostream* os) { *os << c.name; }

// StartUpEntry is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class UserDisable : public StartUpEntry, public ::testing::WithParamInterface<DisableCase> {};

// The desktop's start-up settings switch the entry off in the user's copy;
// a start that rewrites it (here for a new place of the program) keeps that.
TEST_P(UserDisable, IsKeptWhenTheEntryIsRewritten) {
    const DisableCase& c = GetParam();
    ::mkdir(dir.file("config").c_str(), 0700);
    ::mkdir(platform.autostartDir.c_str(), 0700);
    // The old Exec path is what forces the rewrite. With the present one the entry might be left
    // as it is and the row would show nothing.
    writeFile(entryFile(),
              "[Desktop Entry]\nType=Application\nName=Quorel\nExec=/old/quorel\n" + c.lines);

    updateLoadLine(platform);
    const std::string written = readFile(entryFile());
    EXPECT_EQ(execLine(), "Exec=/opt/tools/QUOREL.EXE");
    // The line breaks on both sides make this a search for the whole line in its exact form, so
    // "Hidden = true" with blanks and CRLF has to come out as plain Hidden=true.
    EXPECT_EQ(written.find("\nHidden=true\n") != std::string::npos, c.hidden) << written;
    EXPECT_EQ(written.find("\nX-GNOME-Autostart-enabled=false\n") != std::string::npos,
              c.gnomeDisabled)
        << written;
    EXPECT_EQ(written.find("\nX-GNOME-Autostart-enabled=true\n") != std::string::npos,
              !c.gnomeDisabled)
        << written;

    // The next start finds it right and leaves it alone.
    setOldStamp(entryFile());
    // The second start must neither change the text nor write it again; the stamp catches a
    // rewrite with equal bytes.
    const std::string stamp = stampOf(entryFile());
    updateLoadLine(platform);
    EXPECT_EQ(readFile(entryFile()), written);
    EXPECT_EQ(stampOf(entryFile()), stamp);

    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const std::string check = "desktop-file-validate '" + entryFile() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << written;
    }
}

// Only the group [Desktop Entry] counts: the row AnotherGroup opens a new group first, so its keys
// do not belong to the entry. Key names are case-sensitive here, unlike those of the INI files,
// and of two Hidden lines the later one decides. The empty first argument gives the suite no
// prefix.
INSTANTIATE_TEST_SUITE_P(
    , UserDisable,
    ::testing::Values(
        DisableCase{"Hidden", "Hidden=true\n", true, false},
        DisableCase{"GnomeDisabled", "X-GNOME-Autostart-enabled=false\n", false, true},
        DisableCase{"Both", "X-GNOME-Autostart-enabled=false\nHidden=true\n", true, true},
        DisableCase{"BlanksAndCrLf", "Hidden = true \r\n", true, false},
        DisableCase{"TheLastLineCounts", "Hidden=true\nHidden=false\n", false, false},
        DisableCase{"Enabled", "Hidden=false\nX-GNOME-Autostart-enabled=true\n", false, false},
        DisableCase{"AComment", "#Hidden=true\n", false, false},
        DisableCase{"AnotherGroup",
                    "[Desktop Action off]\nHidden=true\nX-GNOME-Autostart-enabled=false\n", false,
                    false},
        DisableCase{"KeysInOtherCase", "hidden=true\nx-gnome-autostart-enabled=false\n", false,
                    false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An entry the launcher cannot read may hold the user's "don't start this":
// it is never replaced blind.
TEST_F(StartUpEntry, AnAutostartEntryThatCannotBeReadIsLeftAndReported) {
    ::mkdir(dir.file("config").c_str(), 0755);
    ::mkdir(platform.autostartDir.c_str(), 0755);
    // Holds Hidden=true, the user's choice that would be lost if the entry were replaced without
    // having been read.
    const std::string own = "[Desktop Entry]\nExec=/old/quorel\nHidden=true\n";
    writeFile(entryFile(), own);
    // The folder and the entry are given to the user the child will run as. That user could
    // replace the file, so its mode of 0 is what makes the entry unreadable and nothing else
    // stands in the way. Changing the owner needs root, and without it the test fails here.
    ASSERT_EQ(::chown(platform.autostartDir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(entryFile().c_str(), 65534, 65534), 0);
    ::chmod(entryFile().c_str(), 0);
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(dir.file("config").c_str(), 0777);
    // Root reads any file: the start runs as an ordinary user, in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Group before user, because after setuid the right to change the group is gone.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // The child collects its failures in a platform of its own. They live in the child's
        // memory, so the parent learns of them through the exit code alone.
        test::FakePlatform p(dir.path());
        p.program = "/opt/tools/QUOREL.EXE";
        p.autostartDir = platform.autostartDir;
        // Exactly one message is expected, so the load line must have been written; the mode 0777
        // on the TempDir is what lets this user create WIN.INI there.
        guarded(p, [&] { updateLoadLine(p); });
        ::_exit(p.failures == std::vector<std::string>{"Unable to write to quorel.desktop."} ? 0
                                                                                             : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the one failure expected, 3: no privilege drop";
    ::chmod(entryFile().c_str(), 0600);
    // The mode is given back just before, so that the bytes can be compared with the user's own.
    EXPECT_EQ(readFile(entryFile()), own);
}

TEST_F(StartUpEntry, BothFailuresAreShownInOneBox) {
    // A folder under the name of the file and, below, a file where a folder is needed: both block
    // root as well, so the test does not depend on who runs it.
    std::filesystem::create_directory(winIni());
    writeFile(dir.file("config"), "a file where the folder should be");

    guarded(platform, [&] { updateLoadLine(platform); });

    // The list has one element with two lines, WIN.INI first. Two separate messages would make two
    // elements and fail.
    EXPECT_EQ(platform.failures,
              std::vector<std::string>{
                  "Unable to write to WIN.INI.\nUnable to write to quorel.desktop."});
    EXPECT_TRUE(std::filesystem::is_directory(winIni()));
    EXPECT_EQ(readFile(dir.file("config")), "a file where the folder should be");
}

// Two starts are made for each case: one without an autostart folder, which must not be made, and
// one with an entry that a switched-on start would rewrite.
TEST_F(StartUpEntry, EitherSwitchOffTouchesNeitherFile) {
    struct SwitchCase {
        const char* what;
        std::string menuFile;  // empty: no QUOREL.INI
        std::string winIniText;
    };
    // Either file can switch the entry off alone, and an AutoLoad=1 in the menu file does not
    // outweigh the 0 in WIN.INI, as the third case shows. The load lines in the first two name the
    // program without its path, so a start that ignored the switch would change them.
    const std::vector<SwitchCase> cases = {
        {"off in the menu file", "[OPTIONS]\r\nSpeed=50\r\nAutoLoad=0\r\n",
         "[WINDOWS]\nLoad=QUOREL.EXE X\n"},
        {"off in WIN.INI, names in small letters", "",
         "[windows]\nload=QUOREL.EXE X\n[quorel]\nautoload=0\n"},
        {"off in WIN.INI with no load line", "[OPTIONS]\nAutoLoad=1\n", "[QUOREL]\nAutoLoad=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and platform instead of the fixture's, so files of one
        // case cannot decide the next.
        const test::TempDir caseDir;
        test::FakePlatform p(caseDir.path());
        p.program = "/opt/tools/QUOREL.EXE";
        p.autostartDir = caseDir.file("config/autostart");
        if (!c.menuFile.empty()) writeFile(caseDir.file("QUOREL.INI"), c.menuFile);
        writeFile(caseDir.file("WIN.INI"), c.winIniText);
        setOldStamp(caseDir.file("WIN.INI"));
        const std::string stamp = stampOf(caseDir.file("WIN.INI"));

        updateLoadLine(p);
        EXPECT_EQ(readFile(caseDir.file("WIN.INI")), c.winIniText);
        // Equal text is not enough: the old stamp shows that the file was not written again with
        // the same bytes.
        EXPECT_EQ(stampOf(caseDir.file("WIN.INI")), stamp);
        EXPECT_FALSE(exists(caseDir.file("config"))) << "the autostart folder was made";

        // An entry the user keeps (or disabled) stays as it is.
        ::mkdir(caseDir.file("config").c_str(), 0700);
        ::mkdir(p.autostartDir.c_str(), 0700);
        // The Exec path is out of date on purpose, since an entry that was already right would
        // stay unchanged anyway.
        const std::string own = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/old/quorel\n";
        writeFile(p.autostartDir + "/quorel.desktop", own);
        updateLoadLine(p);
        EXPECT_EQ(readFile(p.autostartDir + "/quorel.desktop"), own);
        EXPECT_EQ(readFile(caseDir.file("WIN.INI")), c.winIniText);
    }
}

TEST_F(StartUpEntry, ALongLineComesBackWhole) {
    std::string line;
    // The loop ends once the line has reached 5000 characters. By i = 100 it has about 2500, so
    // the old entry is sure to go in and lies near the middle.
    for (int i = 0; line.size() < 5000; ++i) {
        line += "/usr/local/bin/program" + std::to_string(i) + " ";
        if (i == 100) line += "/old/place/QUOREL.EXE ";
    }
    line += "/usr/bin/last-of-the-line";
    ASSERT_GT(line.size(), 5000u);
    std::string expected = line + " /opt/tools/QUOREL.EXE";
    // The 22 characters are the old entry and the one blank after it; the programs on either side
    // remain one blank apart.
    expected.erase(expected.find("/old/place/QUOREL.EXE "), 22);
    writeFile(winIni(), "[WINDOWS]\nLoad=" + line + "\n");

    updateLoadLine(platform);
    EXPECT_EQ(loadLine(), expected);
}

TEST_F(StartUpEntry, APathWithABlankIsWrittenQuotedAndFoundAgain) {
    platform.program = "/opt/my tools/QUOREL.EXE";
    updateLoadLine(platform);  // no line yet: the quoted path alone
    EXPECT_EQ(loadLine(), "\"/opt/my tools/QUOREL.EXE\"");
    EXPECT_EQ(execLine(), "Exec=\"/opt/my tools/QUOREL.EXE\"");

    IniFile ini(dir.path(), "WIN.INI");
    // Puts the quoted path between two others, as a user might. If the line were split at each
    // blank, the path would fall into two pieces and not be recognised.
    ini.writeString("WINDOWS", "Load", "NOTEPAD.EXE " + loadLine() + " XCLOCK");
    ini.commit();
    updateLoadLine(platform);
    // The quoted entry is taken out as one piece and added at the end; the other two keep their
    // order.
    EXPECT_EQ(loadLine(), "NOTEPAD.EXE XCLOCK \"/opt/my tools/QUOREL.EXE\"");
    // A further start must not add the path a second time.
    updateLoadLine(platform);
    EXPECT_EQ(loadLine(), "NOTEPAD.EXE XCLOCK \"/opt/my tools/QUOREL.EXE\"");

    // Another folder without a blank: the old quoted entry is still recognised as the same program
    // and gives way to a path without quotes.
    platform.program = "/usr/bin/QUOREL.EXE";
    updateLoadLine(platform);
    EXPECT_EQ(loadLine(), "NOTEPAD.EXE XCLOCK /usr/bin/QUOREL.EXE");
}

TEST_F(StartUpEntry, AnUnwritableWinIniIsReportedAndTheAutostartEntryStillWritten) {
    const std::string before = "[WINDOWS]\nLoad=NOTEPAD.EXE\n";
    writeFile(winIni(), before);
    // Keeps root from writing the file too, and it must live until the checks are done.
    const ImmutableFile locked(winIni());
    if (!locked.ok()) GTEST_SKIP() << "this file system has no immutable flag";

    guarded(platform, [&] { updateLoadLine(platform); });

    EXPECT_EQ(platform.failures, std::vector<std::string>{"Unable to write to WIN.INI."});
    EXPECT_EQ(readFile(winIni()), before);
    // WIN.INI failed, and the autostart entry must be there nonetheless: one failure does not end
    // the start early.
    EXPECT_EQ(execLine(), "Exec=/opt/tools/QUOREL.EXE");
}

TEST_F(StartUpEntry, AnUnwritableAutostartFolderIsReportedAndTheLoadLineStillWritten) {
    // A plain file named config prevents the autostart folder from being made, for root as well.
    writeFile(dir.file("config"), "a file where the folder should be");

    guarded(platform, [&] { updateLoadLine(platform); });

    EXPECT_EQ(platform.failures, std::vector<std::string>{"Unable to write to quorel.desktop."});
    EXPECT_EQ(loadLine(), "/opt/tools/QUOREL.EXE");
}

// A linked autostart entry is the user's own way of starting the program: it
// stays as it is, nothing is written through it and nothing is shown; the
// load line is written all the same.
struct LinkedEntryCase {
    const char* rule;
    // False leaves the link pointing at nothing. Writing through it would then create the target,
    // which is what that row watches for.
    bool targetExists;
};

class LinkedAutostartEntry : public StartUpEntry,
                             public ::testing::WithParamInterface<LinkedEntryCase> {};

// The folder applications stands in for the place of an installed entry. It exists in both rows,
// so a write through the dangling link would succeed and be noticed.
TEST_P(LinkedAutostartEntry, IsLeftAloneAndTheLoadLineStillWritten) {
    const std::string installed = dir.file("applications/quorel.desktop");
    const std::string bytes = "[Desktop Entry]\nType=Application\nName=Quorel\nExec=quorel\n";
    std::filesystem::create_directories(dir.file("applications"));
    std::filesystem::create_directories(platform.autostartDir);
    if (GetParam().targetExists) writeFile(installed, bytes);
    std::filesystem::create_symlink(installed, entryFile());

    guarded(platform, [&] { updateLoadLine(platform); });

    // A link that is left alone is no failure, so the user is shown nothing.
    EXPECT_EQ(platform.failures, std::vector<std::string>{});
    // A replacement by rename would put an ordinary file in the link's place, which the bytes of
    // the target alone would not reveal.
    EXPECT_TRUE(std::filesystem::is_symlink(entryFile()));
    EXPECT_EQ(std::filesystem::read_symlink(entryFile()).string(), installed);
    if (GetParam().targetExists)
        EXPECT_EQ(readFile(installed), bytes) << "the installed entry was written through the link";
    else
        EXPECT_FALSE(exists(installed)) << "the link's target was made";
    // The link must be the folder's sole entry, so a temporary file left behind would fail here.
    EXPECT_EQ(test::entriesOf(platform.autostartDir), std::vector<std::string>{"quorel.desktop"});
    EXPECT_EQ(loadLine(), "/opt/tools/QUOREL.EXE");
}

INSTANTIATE_TEST_SUITE_P(, LinkedAutostartEntry,
                         ::testing::Values(LinkedEntryCase{"a link to the installed entry", true},
                                           LinkedEntryCase{"a link to nothing", false}),
                         [](const auto& row) { return test::paramName(row.param.rule); });

}  // namespace
}  // namespace quorel
