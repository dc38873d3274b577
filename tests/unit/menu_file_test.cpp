// The menu file: its default text, its creation, and menus loaded and saved
// by position.

#include "menufile/menu_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menufile/first_menu.h"
#include "platform/failure.h"
#include "support/fake_platform.h"
#include "support/immutable_file.h"

namespace quorel {
namespace {

using test::FakePlatform;
using test::readFile;
using test::TempDir;
using test::ImmutableFile;
using test::setImmutable;
using test::writeFile;
using Texts = std::vector<std::string>;

// Spelled out by hand rather than built from defaultMenuText(), so that a change to the default
// text shows up as a difference. Seven lines come before the rows of menu 3 and fifteen rows
// follow, which gives the 22 lines counted below.
const std::string kDefaultFile =
    "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=C:\\COMMAND.COM\r\n\r\n[MENU3]\r\n"
    "Programmabeheer=PROGMAN\r\nBestandsbeheer=WINFILE\r\nAfdrukbeheer=PRINTMAN\r\n_=\r\n"
    "MS-Dos=DOSPRMPT.PIF\r\nRekenmachine=CALC\r\nPaintbrush=PBRUSH\r\nWrite=WRITE\r\n"
    "Kladblok=NOTEPAD\r\n_=\r\nWindows Setup=WINSETUP\r\nConfiguratiescherm=CONTROL\r\n"
    "Taakoverzicht=TASKMAN\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n";

// Keeps the process's current directory across a test that changes it.
class MenuFile : public ::testing::Test {
protected:
    // checkIniFile changes the current directory of the whole process, so a later test would
    // otherwise start in the directory of an earlier one.
    void SetUp() override { home_ = std::filesystem::current_path(); }
    // GoogleTest calls this before it destroys the fixture, so the process has left dir by the
    // time the dir member goes.
    void TearDown() override { std::filesystem::current_path(home_); }
    TempDir dir;
    std::string ini() const { return dir.file(kMenuFileName); }

private:
    std::filesystem::path home_;
};

TEST_F(MenuFile, DefaultTextIsTheTwentyTwoLinesEachWithCrLf) {
    EXPECT_EQ(defaultMenuLines().size(), 22u);
    EXPECT_EQ(defaultMenuText(), kDefaultFile);
    EXPECT_EQ(menuSection(3), "MENU3");
}

TEST_F(MenuFile, CheckIniFileCreatesTheFirstFileInTheWindowsDirectory) {
    FakePlatform platform(dir.path());
    // With a terminal as the sole role, the first file gets rows for that role and for the editor.
    // Both MS-DOS rows run xterm, and menu 3 shrinks to one separator between its two entries,
    // unlike the fixed text in kDefaultFile.
    platform.desktopRoles = {{DesktopRole::Terminal, "xterm"}};
    std::string winDir;
    checkIniFile(platform, winDir);
    EXPECT_EQ(winDir, dir.path());
    EXPECT_EQ(platform.directoryChanges, Texts{dir.path()});
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    EXPECT_EQ(readFile(ini()),
              "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=xterm\r\n\r\n"
              "[MENU3]\r\nMS-Dos=xterm\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n");
    // Collecting the names of all directory entries shows that creating the file leaves nothing
    // else beside it, such as a temporary file.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{kMenuFileName});
}

TEST_F(MenuFile, CheckIniFileLeavesAnExistingFileEvenAnEmptyOne) {
    // Zero bytes still count as a file that exists. If emptiness were taken for absence, a user
    // who cleared the file would get the default menus back.
    writeFile(ini(), "");
    FakePlatform platform(dir.path());
    std::string winDir;
    checkIniFile(platform, winDir);
    EXPECT_EQ(readFile(ini()), "");
}

// A dotfiles manager links the menu file into a repository that does not
// hold it yet: the default file is created at the link's target, as a write
// through the link would be, and the link stays.
TEST_F(MenuFile, CheckIniFileCreatesTheTargetOfADanglingSymlink) {
    // Each case gets a directory of its own, made inside the loop. Its path is unknown while the
    // table is built, so an absolute link carries the mark %D, which the loop replaces before it
    // makes the link.
    struct Case {
        const char* name;
        std::string linkText;  // %D is the test's directory
        std::string target;    // relative to the test's directory
    };
    const std::vector<Case> cases = {
        {"relative", "dotfiles/quorel/QUOREL.INI", "dotfiles/quorel/QUOREL.INI"},
        {"absolute", "%D/dotfiles/menus.ini", "dotfiles/menus.ini"},
        {"a link to a link", "second-link", "dotfiles/end.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        std::filesystem::create_directories(caseDir.file("dotfiles/quorel"));
        std::string link = c.linkText;
        if (link.starts_with("%D")) link.replace(0, 2, caseDir.path());
        // The menu file's name becomes a link whose target does not exist yet. The folders on the
        // way to it were made just above, so the file itself is the one thing left to create.
        // second-link is made in every round but matters for the last case, where the path runs
        // from QUOREL.INI to second-link to dotfiles/end.ini.
        ASSERT_EQ(::symlink(link.c_str(), caseDir.file(kMenuFileName).c_str()), 0);
        ::symlink("dotfiles/end.ini", caseDir.file("second-link").c_str());
        FakePlatform platform(caseDir.path());
        std::string winDir;
        checkIniFile(platform, winDir);
        EXPECT_TRUE(std::filesystem::is_symlink(caseDir.file(kMenuFileName)));
        // The link's own text must stay as written. In the chained case it still names second-link
        // and not the end of the chain, so replacing the link by a file or by a shorter link would
        // fail here.
        EXPECT_EQ(std::filesystem::read_symlink(caseDir.file(kMenuFileName)), link);
        // desktopRoles is left as the fake platform sets it, so the expected text is the one for a
        // desktop that has every role.
        EXPECT_EQ(readFile(caseDir.file(c.target)), firstMenuText(FakePlatform::everyRole()));
        EXPECT_TRUE(platform.fileExists(kMenuFileName));
        // The next check finds it and leaves it.
        writeFile(caseDir.file(c.target), "[MENU1]\r\nMine=mine\r\n");
        checkIniFile(platform, winDir);
        EXPECT_EQ(readFile(caseDir.file(c.target)), "[MENU1]\r\nMine=mine\r\n");
    }
}

TEST_F(MenuFile, CheckIniFileThroughALinkIntoAMissingFolderSaysItCannotCreate) {
    // The folder in the link's target is missing, unlike in the cases above. The file cannot be
    // created there, and the last check shows that the folder is not made as a side effect.
    ASSERT_EQ(::symlink("no-such-folder/QUOREL.INI", ini().c_str()), 0);
    FakePlatform platform(dir.path());
    std::string winDir;
    try {
        checkIniFile(platform, winDir);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Cannot create file QUOREL.INI");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(ini()));
    EXPECT_FALSE(test::exists(dir.file("no-such-folder")));
}

TEST_F(MenuFile, CheckIniFileWithAMissingDirectoryRaisesTheDirectoryError) {
    // The path is named but the directory is not made, so the change into it fails before any file
    // is tried. The error is therefore EInOutError with code 2 and not the Failure about creating
    // QUOREL.INI.
    FakePlatform platform(dir.file("gone"));
    std::string winDir;
    try {
        checkIniFile(platform, winDir);
        FAIL() << "no failure";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_FALSE(test::exists(dir.file("gone")));
}

TEST_F(MenuFile, CheckIniFileThatCannotCreateSaysSoAndLeavesNothing) {
    std::filesystem::create_directory(ini());  // a directory is not the file
    FakePlatform platform(dir.path());
    std::string winDir;
    try {
        checkIniFile(platform, winDir);
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Cannot create file QUOREL.INI");
    }
    EXPECT_TRUE(std::filesystem::is_directory(ini()));
    // The count of one is the directory that stands in the menu file's place. A second entry would
    // be a leftover of the failed attempt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(MenuFile, CheckIniFileInAnUnwritableDirectorySaysSoAndLeavesNothing) {
    // An immutable directory refuses new entries even to root, whom permission bits do not stop.
    // Setting the flag needs a privilege and a file system that supports it, so the test is
    // skipped where that fails.
    if (!setImmutable(dir.path(), true)) GTEST_SKIP() << "no immutable flag here";
    FakePlatform platform(dir.path());
    std::string winDir;
    // The message is kept here and compared after the flag is cleared. While the directory is
    // immutable nothing in it can be removed, and neither can the directory itself.
    std::string message;
    try {
        checkIniFile(platform, winDir);
    } catch (const Failure& f) {
        message = f.what();
    }
    setImmutable(dir.path(), false);
    EXPECT_EQ(message, "Cannot create file QUOREL.INI");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(MenuFile, DefaultMenusLoadByPosition) {
    writeFile(ini(), kDefaultFile);
    const IniFile file(dir.path(), kMenuFileName);
    const MenuLists m1 = loadMenu(file, 1);
    EXPECT_EQ(m1.texts, Texts{"MS-DOS"});
    EXPECT_EQ(m1.commands, Texts{"C:\\COMMAND.COM"});
    // The file has no [MENU2] section at all. That loads as an empty menu, not as an error.
    EXPECT_TRUE(loadMenu(file, 2).texts.empty());
    // The fifteen rows come back in file order. The three keys spelled "_" stay separate rows at
    // positions 3, 9 and 13, each with an empty text and an empty command, so texts and commands
    // keep the same length and index.
    const MenuLists m3 = loadMenu(file, 3);
    EXPECT_EQ(m3.texts,
              (Texts{"Programmabeheer", "Bestandsbeheer", "Afdrukbeheer", "", "MS-Dos",
                     "Rekenmachine", "Paintbrush", "Write", "Kladblok", "", "Windows Setup",
                     "Configuratiescherm", "Taakoverzicht", "", "Edit Quorel"}));
    EXPECT_EQ(m3.commands,
              (Texts{"PROGMAN", "WINFILE", "PRINTMAN", "", "DOSPRMPT.PIF", "CALC", "PBRUSH",
                     "WRITE", "NOTEPAD", "", "WINSETUP", "CONTROL", "TASKMAN", "", "EDITQUOREL"}));
}

TEST_F(MenuFile, FirstSaveOfMenuThreeNumbersItsSeparators) {
    writeFile(ini(), kDefaultFile);
    IniFile file(dir.path(), kMenuFileName);
    const MenuLists m3 = loadMenu(file, 3);
    saveMenu(file, 3, m3.texts, m3.commands);
    file.commit();
    // A separator's key is "_" and its row number counted from 0, hence _3, _9 and _13. The
    // numbers give each separator a key of its own within the section. Menu 3 was already the last
    // section, so its place does not change.
    EXPECT_EQ(readFile(ini()),
              "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=C:\\COMMAND.COM\r\n\r\n[MENU3]\r\n"
              "Programmabeheer=PROGMAN\r\nBestandsbeheer=WINFILE\r\nAfdrukbeheer=PRINTMAN\r\n"
              "_3=\r\nMS-Dos=DOSPRMPT.PIF\r\nRekenmachine=CALC\r\nPaintbrush=PBRUSH\r\n"
              "Write=WRITE\r\nKladblok=NOTEPAD\r\n_9=\r\nWindows Setup=WINSETUP\r\n"
              "Configuratiescherm=CONTROL\r\nTaakoverzicht=TASKMAN\r\n_13=\r\n"
              "Edit Quorel=EDITQUOREL\r\n");
}

TEST_F(MenuFile, SavingMenuOneMovesItToTheEnd) {
    writeFile(ini(), kDefaultFile);
    IniFile file(dir.path(), kMenuFileName);
    saveMenu(file, 1, {"MS-DOS", "Editor"}, {"C:\\COMMAND.COM", "xed"});
    file.commit();
    const std::string text = readFile(ini());
    // The old section goes as a whole, together with the blank line that ended it, and the new one
    // is appended. One blank line is left between Speed=50 and [MENU3], where the two sections
    // around menu 1 now meet.
    EXPECT_TRUE(text.starts_with("[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU3]\r\n"));
    EXPECT_TRUE(
        text.ends_with("Edit Quorel=EDITQUOREL\r\n[MENU1]\r\nMS-DOS=C:\\COMMAND.COM\r\n"
                       "Editor=xed\r\n"));
}

TEST_F(MenuFile, AnUnderscoreKeyIsASeparatorWithItsOwnCommand) {
    writeFile(ini(), "[MENU2]\r\nA=a\r\n_abc=CALC\r\n");
    IniFile file(dir.path(), kMenuFileName);
    const MenuLists m = loadMenu(file, 2);
    // The leading underscore alone makes the row a separator. The rest of the key, "abc", is
    // dropped on loading, while the command CALC is kept although a separator shows no text.
    EXPECT_EQ(m.texts, (Texts{"A", ""}));
    EXPECT_EQ(m.commands, (Texts{"a", "CALC"}));
    saveMenu(file, 2, m.texts, m.commands);
    file.commit();
    // The key is built anew from the row's position, 1, so the old spelling _abc is not kept by a
    // save.
    EXPECT_EQ(readFile(ini()), "[MENU2]\r\nA=a\r\n_1=CALC\r\n");
}

TEST_F(MenuFile, TextsEqualButForCaseKeepTheirOwnCommands) {
    writeFile(ini(), "[MENU1]\r\nWrite=WRITE\r\nwrite=xed\r\n");
    IniFile file(dir.path(), kMenuFileName);
    const MenuLists m = loadMenu(file, 1);
    EXPECT_EQ(m.texts, (Texts{"Write", "write"}));
    // Commands belong to rows by position. A lookup by key that ignores case would find WRITE for
    // both rows and lose xed.
    EXPECT_EQ(m.commands, (Texts{"WRITE", "xed"}));
    saveMenu(file, 1, {"write", "Write", "WRITE"}, {"a", " b ", "\"c\""});
    file.commit();
    // A value with blanks at its ends is put in quotes, as reading would trim them. A value
    // already in quotes gets a second pair, because reading takes one pair off: ""c"" in the file
    // comes back as "c" with its own quotes.
    EXPECT_EQ(readFile(ini()), "[MENU1]\r\nwrite=a\r\nWrite=\" b \"\r\nWRITE=\"\"c\"\"\r\n");
    const IniFile again(dir.path(), kMenuFileName);
    EXPECT_EQ(loadMenu(again, 1).commands, (Texts{"a", " b ", "\"c\""}));
}

TEST_F(MenuFile, AMenuSectionNamedTwiceLoadsAndSavesAllItsRows) {
    // The save stands in for every occurrence, so every row must be loaded.
    writeFile(ini(), "[MENU1]\r\nA=1\r\n[OPTIONS]\r\nSpeed=5\r\n[menu1]\r\nB=2\r\n");
    IniFile file(dir.path(), kMenuFileName);
    const MenuLists m = loadMenu(file, 1);
    EXPECT_EQ(m.texts, (Texts{"A", "B"}));
    EXPECT_EQ(m.commands, (Texts{"1", "2"}));
    saveMenu(file, 1, m.texts, m.commands);
    file.commit();
    // Section names match without regard to case, so [menu1] belongs to menu 1 as well. Both
    // occurrences are replaced by one section at the end with the rows in file order, and
    // [OPTIONS] between them stays.
    EXPECT_EQ(readFile(ini()), "[OPTIONS]\r\nSpeed=5\r\n[MENU1]\r\nA=1\r\nB=2\r\n");
}

TEST_F(MenuFile, AnEmptyMenuLeavesNoSection) {
    writeFile(ini(), kDefaultFile);
    IniFile file(dir.path(), kMenuFileName);
    saveMenu(file, 3, {}, {});
    file.commit();
    // The header goes together with the rows, so no bare [MENU3] is left. The blank line at the
    // end of the expected text belongs to [MENU1] and is kept.
    EXPECT_EQ(readFile(ini()),
              "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=C:\\COMMAND.COM\r\n\r\n");
}

// Whether a save of these rows would change what the menu holds.
TEST_F(MenuFile, MenuHoldsTellsRowsTheFileAlreadyHasFromChangedOnes) {
    // The file is spelled differently from what a save would write: blanks around "=", a separator
    // named _abc, a quoted value and a Latin-1 byte. The first case still holds, because the rows
    // are compared as they load and not by the bytes of their lines.
    writeFile(ini(),
              "[MENU1]\r\nA = a \r\n_abc=CALC\r\nCaf\xe9=\"x\"\r\n[MENU3]\r\n;only a comment\r\n");
    const IniFile file(dir.path(), kMenuFileName);
    struct Case {
        const char* name;
        int menu;
        Texts texts, commands;
        // True means that a save has nothing to change. A section that holds just a comment and a
        // section that does not exist both count as a menu without rows.
        bool holds;
    };
    const std::vector<Case> cases = {
        {"as loaded", 1, {"A", "", "Caf\xe9"}, {"a", "CALC", "x"}, true},
        {"a command changed", 1, {"A", "", "Caf\xe9"}, {"a", "CALC", "y"}, false},
        {"a text changed in case", 1, {"a", "", "Caf\xe9"}, {"a", "CALC", "x"}, false},
        {"rows swapped", 1, {"", "A", "Caf\xe9"}, {"CALC", "a", "x"}, false},
        {"a row more", 1, {"A", "", "Caf\xe9", "B"}, {"a", "CALC", "x", "b"}, false},
        {"a row less", 1, {"A", ""}, {"a", "CALC"}, false},
        {"an empty menu with no rows", 3, {}, {}, true},
        {"a missing menu", 2, {}, {}, true},
        {"a missing menu given rows", 2, {"A"}, {"a"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menuHolds(file, c.menu, c.texts, c.commands), c.holds) << c.name;
    }
}

// The refused texts are those that would be read back as something else: "=" ends the key, a
// leading "_" makes a separator, ";" a comment and "[" a section header. A leading "#" has no such
// meaning and passes. The rule looks at the trimmed text, so "  _tools" is refused for its
// underscore.
TEST(EntryText, TheRuleRefusesWhatTheFileCannotKeep) {
    struct Case {
        std::string text;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases = {
        {"Editor", std::nullopt},
        {"", std::nullopt},  // a separator row
        {"a_b;c[d]", std::nullopt},
        {"#tools", std::nullopt},
        {"\"quoted\"", std::nullopt},
        {"a=b", "A menu text cannot contain \"=\"."},
        {"=", "A menu text cannot contain \"=\"."},
        {"_tools", "A menu text cannot begin with \"_\"."},
        {";tools", "A menu text cannot begin with \";\"."},
        {"[tools]", "A menu text cannot begin with \"[\"."},
        {"  _tools", "A menu text cannot begin with \"_\"."},
        {"two\nlines", "A menu text cannot hold a line break."},
        {"two\rlines", "A menu text cannot hold a carriage return."},
        {std::string("a\0b", 3), "A menu text cannot hold a NUL byte."},
    };
    // The text with a NUL is built with an explicit length of 3, since a plain literal would end
    // at the NUL and test just "a".
    for (const Case& c : cases) EXPECT_EQ(entryTextRefusal(c.text), c.refusal) << c.text;
}

TEST(ProgramFile, TheFileCannotStoreANameWithALineBreakANulOrBytesThatAreNotUtf8) {
    const std::string kLineBreak =
        "The file name holds a line break, which the menu file cannot store.";
    const std::string kNotUtf8 =
        "The file name holds bytes that are not UTF-8 text, which the menu file cannot store.";
    struct Case {
        std::string path;
        std::optional<std::string> refusal;
    };
    // The malformed cases follow the decoding rules of UTF-8. C0 AF would decode to 2F, which fits
    // in one byte, so the two-byte form is overlong. ED A0 80 gives D800, the first surrogate, and
    // F4 90 80 80 gives 110000, one past the highest code point. The length 14 of the NUL case
    // counts eight bytes of folder, "run", the NUL and "me".
    const std::vector<Case> cases = {
        {"/usr/bin/xterm", std::nullopt},
        {"/opt/my tools/run it", std::nullopt},
        {"/home/u/caf\xc3\xa9", std::nullopt},              // UTF-8
        {"/home/u/\xf0\x9f\x9a\x80 launch", std::nullopt},  // four bytes
        {"/home/u/a\tb\x1b\x7f", std::nullopt},             // control bytes stay bytes in a line
        {"/home/u/run\nme", kLineBreak},
        {"/home/u/run\n", kLineBreak},
        {"/home/u/run\rme",
         "The file name holds a carriage return, which the menu file cannot store."},
        {std::string("/home/u/run\0me", 14),
         "The file name holds a NUL byte, which the menu file cannot store."},
        {"/home/u/caf\xe9", kNotUtf8},           // Latin-1
        {"/home/u/\xc3", kNotUtf8},              // a cut sequence at the end
        {"/home/u/\xc3(", kNotUtf8},             // a lead byte without its follower
        {"/home/u/\x80x", kNotUtf8},             // a stray continuation byte
        {"/home/u/\xc0\xaf", kNotUtf8},          // an overlong "/"
        {"/home/u/\xe0\x80\xaf", kNotUtf8},      // overlong in three bytes
        {"/home/u/\xed\xa0\x80", kNotUtf8},      // a surrogate
        {"/home/u/\xf4\x90\x80\x80", kNotUtf8},  // above U+10FFFF
        {"/home/u/\xff", kNotUtf8},
    };
    // An empty optional means that the path can be stored. Line breaks, carriage returns and NUL
    // bytes have messages of their own, so the user learns which byte is in the way.
    for (const Case& c : cases) EXPECT_EQ(programFileRefusal(c.path), c.refusal) << c.path;
}

TEST(TypedValue, ALineBreakACarriageReturnOrANulIsRefusedOtherBytesAreKept) {
    struct Case {
        std::string value;
        std::optional<std::string> refusal;
    };
    // Unlike a program's file name, a typed value may hold bytes that are not UTF-8, so text that
    // another editor saved as Latin-1 can pass through unchanged.
    const std::vector<Case> cases = {
        {"xterm -e top", std::nullopt},
        {"", std::nullopt},
        {"edit r\xe9sum\xe9.txt", std::nullopt},  // another editor's Latin-1, kept
        {"echo one\necho two",
         "A command line cannot hold a line break, which the menu file cannot store."},
        {"run\r",
         "A command line cannot hold a carriage return, which the menu file cannot store."},
        {std::string("run\0", 4),
         "A command line cannot hold a NUL byte, which the menu file cannot store."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedValueRefusal("A command line", c.value), c.refusal) << c.value;
}

TEST(EntryText, TrimDropsSpacesAndTabsAtBothEnds) {
    // Blanks inside the text stay, both of them between "My" and "editor".
    EXPECT_EQ(trimEntryText(" \t My  editor\t "), "My  editor");
    // A text of nothing but blanks trims to the empty text, which the entry rule accepts as a
    // separator row.
    EXPECT_EQ(trimEntryText(" \t "), "");
}

}  // namespace
}  // namespace quorel
