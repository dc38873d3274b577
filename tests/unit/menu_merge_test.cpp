// The save of an open menu: the three-way merge of its rows (as loaded, as
// the file holds them now, as the user edited them), the bytes a save
// writes, and the folder lock that keeps two saves apart.

#include "menufile/menu_merge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "menufile/folder_lock.h"
#include "menufile/ini_file.h"
#include "menufile/menu_save.h"
#include "platform/failure.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel {
namespace {

using Rows = std::vector<std::string>;  // "text=command"; "_=command" is a separator

// Splits at the first "=", so a later one belongs to the command. Each row must hold an "=":
// without one, the whole row would become both text and command. Any text that begins with "_"
// turns into the empty text that stands for a separator.
MenuLists menuOf(const Rows& rows) {
    MenuLists menu;
    for (const std::string& row : rows) {
        const size_t equals = row.find('=');
        const std::string text = row.substr(0, equals);
        menu.texts.push_back(text.starts_with('_') ? "" : text);
        menu.commands.push_back(row.substr(equals + 1));
    }
    return menu;
}

// Reverses menuOf, except that every separator comes back as a plain "_", so expected rows have to
// spell it "_=". The texts set the number of rows, which means that there must be at least as many
// commands.
Rows rowsOf(const MenuLists& menu) {
    Rows rows;
    for (size_t i = 0; i < menu.texts.size(); ++i) {
        rows.push_back((menu.texts[i].empty() ? "_" : menu.texts[i]) + "=" + menu.commands[i]);
    }
    return rows;
}

// The first three lists are the inputs of the merge: the rows both sides started from, the rows
// another writer has put in the file since, and the rows the user wants to save.
struct MergeCase {
    const char* name;
    Rows loaded, onDisk, edited;
    Rows merged;
    // One element for each edited row: its position in the merged menu, or -1 if it is not there.
    // With A, B, D edited and A, C, B, D merged it is 0, 2, 3.
    std::vector<int> editedRowAt;
};

class MenuMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MenuMerge, KeepsWhatTheOtherWriterChangedBesideTheUsersEdit) {
    const MergeCase& c = GetParam();
    // The order of the arguments matters. Swapping the last two would make the other writer's rows
    // count as the user's, and where both add at the same place the result would read D, C instead
    // of C, D.
    const MergedMenu m = mergeMenus(menuOf(c.loaded), menuOf(c.onDisk), menuOf(c.edited));
    EXPECT_EQ(rowsOf(m.menu), c.merged);
    EXPECT_EQ(m.editedRowAt, c.editedRowAt);
}

// A row that one side left alone follows the other side's change, so an untouched B=b becomes B=b2
// and its old position maps to -1. If both changed it differently, both versions stay, the other
// writer's first. A change on one side also outlives a removal on the other. An addition made by
// both is kept once, at the user's place: M=m, then N=n. The last argument turns each case's name
// into the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, MenuMerge,
                         ::testing::Values(MergeCase{"NothingChangedByTheOther",
                                                     {"A=a", "B=b"},
                                                     {"A=a", "B=b"},
                                                     {"A=a", "X=x", "B=b"},
                                                     {"A=a", "X=x", "B=b"},
                                                     {0, 1, 2}},
                                           MergeCase{"AddedByTheOther",
                                                     {"A=a", "B=b"},
                                                     {"A=a", "C=c", "B=b"},
                                                     {"A=a", "B=b", "D=d"},
                                                     {"A=a", "C=c", "B=b", "D=d"},
                                                     {0, 2, 3}},
                                           MergeCase{"BothAddedAtTheEndTheUsersLast",
                                                     {"A=a", "B=b"},
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "B=b", "D=d"},
                                                     {"A=a", "B=b", "C=c", "D=d"},
                                                     {0, 1, 3}},
                                           MergeCase{"BothAddedBeforeTheSameRowTheUsersNextToIt",
                                                     {"A=a", "B=b"},
                                                     {"A=a", "C=c", "B=b"},
                                                     {"A=a", "D=d", "B=b"},
                                                     {"A=a", "C=c", "D=d", "B=b"},
                                                     {0, 2, 3}},
                                           MergeCase{"ChangedByTheOther",
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "B=b2", "C=c"},
                                                     {"A=a", "B=b", "C=c", "D=d"},
                                                     {"A=a", "B=b2", "C=c", "D=d"},
                                                     {0, -1, 2, 3}},
                                           MergeCase{"RemovedByTheOther",
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "C=c"},
                                                     {"X=x", "A=a", "B=b", "C=c"},
                                                     {"X=x", "A=a", "C=c"},
                                                     {0, 1, -1, 2}},
                                           MergeCase{
                                               "TheSameEntryChangedByBothTheUsersWinsTheOtherStays",
                                               {"A=a", "B=b", "C=c"},
                                               {"A=a", "B=other", "C=c"},
                                               {"A=a", "B=mine", "C=c"},
                                               {"A=a", "B=other", "B=mine", "C=c"},
                                               {0, 2, 3}},
                                           MergeCase{"RemovedByTheUserChangedByTheOther",
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "B2=b", "C=c"},
                                                     {"A=a", "C=c"},
                                                     {"A=a", "B2=b", "C=c"},
                                                     {0, 2}},
                                           MergeCase{"ChangedByTheUserRemovedByTheOther",
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "C=c"},
                                                     {"A=a", "B1=b", "C=c"},
                                                     {"A=a", "B1=b", "C=c"},
                                                     {0, 1, 2}},
                                           MergeCase{"RemovedByBoth",
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "C=c"},
                                                     {"A=a", "C=c"},
                                                     {"A=a", "C=c"},
                                                     {0, 1}},
                                           MergeCase{"TheSameChangeByBothIsTakenOnce",
                                                     {"A=a", "B=b"},
                                                     {"A=a", "B=new"},
                                                     {"A=a", "B=new"},
                                                     {"A=a", "B=new"},
                                                     {0, 1}},
                                           MergeCase{"AnEntryBothAddedIsKeptOnce",
                                                     {"A=a"},
                                                     {"A=a", "N=n", "M=m"},
                                                     {"A=a", "N=n"},
                                                     {"A=a", "M=m", "N=n"},
                                                     {0, 2}},
                                           MergeCase{"SeparatorsAreEntriesOfTheEmptyText",
                                                     {"A=a", "_=", "B=b"},
                                                     {"A=a", "_=", "B=b", "_=", "C=c"},
                                                     {"A=a", "_=", "B=b", "D=d"},
                                                     {"A=a", "_=", "B=b", "_=", "C=c", "D=d"},
                                                     {0, 1, 2, 5}},
                                           MergeCase{"ASeparatorRemovedByTheOther",
                                                     {"A=a", "_=", "B=b"},
                                                     {"A=a", "B=b"},
                                                     {"A=a", "_=", "B=b", "C=c"},
                                                     {"A=a", "B=b", "C=c"},
                                                     {0, -1, 1, 2}},
                                           MergeCase{"TextsThatDifferInCaseAreTwoEntries",
                                                     {"Editor=gedit", "editor=vim"},
                                                     {"Editor=gedit", "editor=nvim"},
                                                     {"Editor=kate", "editor=vim"},
                                                     {"Editor=kate", "editor=nvim"},
                                                     {0, -1}},
                                           MergeCase{"EqualRowsAreToldApartByPlace",
                                                     {"A=a", "A=a", "B=b"},
                                                     {"A=a", "A=a", "B=b", "A=a"},
                                                     {"A=a", "B=b"},
                                                     {"A=a", "B=b", "A=a"},
                                                     {0, 1}},
                                           MergeCase{"AllRemovedByTheOtherTheUsersAdditionStays",
                                                     {"A=a", "B=b"},
                                                     {},
                                                     {"A=a", "B=b", "C=c"},
                                                     {"C=c"},
                                                     {-1, -1, 0}},
                                           MergeCase{"MovedByTheUserWhileTheOtherAdded",
                                                     {"A=a", "B=b", "C=c"},
                                                     {"A=a", "B=b", "C=c", "D=d"},
                                                     {"B=b", "C=c", "A=a"},
                                                     {"B=b", "C=c", "D=d", "A=a"},
                                                     {0, 1, 3}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MenuMergeLists, OfUnequalLengthAreRefused) {
    MenuLists broken = menuOf({"A=a"});
    // Texts and commands are paired by index, so a text without a command has no meaning. The
    // merge must refuse such a list instead of reading past the end of the shorter one.
    broken.commands.clear();
    EXPECT_THROW(mergeMenus(menuOf({"A=a"}), menuOf({"A=a"}), broken), Failure);
}

// --- the save on the file ---

class OpenMenuSave : public ::testing::Test {
protected:
    std::string ini() const { return dir.file("QUOREL.INI"); }
    // Opens the file anew on each call and returns the rows as they are on disk at that moment.
    // The tests must call it before they write as the other writer, or the starting point of the
    // merge would already hold the other's changes.
    MenuLists load() const { return loadMenu(IniFile(dir.path(), "QUOREL.INI"), 1); }
    test::TempDir dir;
};

TEST_F(OpenMenuSave, WithNobodyElseWritingWritesTheSectionAsTheListsSay) {
    test::writeFile(ini(),
                    "[OPTIONS]\r\nSpeed=50\r\n[MENU1]\r\nA=a\r\n_=\r\n; mine\r\nB=b\r\n"
                    "[MENU2]\r\nX=x\r\n");
    // Nobody writes between this load and the save, so the file still holds the loaded rows and
    // the merge gives exactly the edited ones.
    const MenuLists loaded = load();
    MenuLists edited = loaded;
    edited.texts.push_back("C");
    edited.commands.push_back(" c ");
    const MergedMenu saved = saveOpenMenu(dir.path(), 1, loaded, edited);
    EXPECT_EQ(rowsOf(saved.menu), (Rows{"A=a", "_=", "B=b", "C= c "}));
    // Menu 1 moves to the end of the file, but the comment "; mine" stays where it stood and now
    // follows Speed=50. The separator in row 1 becomes _1, and " c " gets quotes so that its
    // blanks survive the next load.
    EXPECT_EQ(test::readFile(ini()),
              "[OPTIONS]\r\nSpeed=50\r\n; mine\r\n[MENU2]\r\nX=x\r\n"
              "[MENU1]\r\nA=a\r\n_1=\r\nB=b\r\nC=\" c \"\r\n");
}

TEST_F(OpenMenuSave, KeepsAnotherWritersLinesAndRenumbersTheSeparators) {
    test::writeFile(ini(), "[MENU1]\r\nA=a\r\n_1=\r\nB=b\r\n[MENU2]\r\nX=x\r\n");
    const MenuLists loaded = load();
    // Another writer, by hand: a line of its own spelling, a separator, and
    // an edit of another section.
    test::writeFile(ini(),
                    "[MENU1]\r\nA=a\r\n_1=\r\nB=b\r\n_=\r\n  Shell = xterm  \r\n"
                    "[MENU2]\r\nX=x2\r\n");
    MenuLists edited = loaded;
    // The user renames the first row while the other writer adds two rows at the end. The changes
    // touch different rows, so the merge takes both.
    edited.texts[0] = "A2";
    const MergedMenu saved = saveOpenMenu(dir.path(), 1, loaded, edited);
    EXPECT_EQ(rowsOf(saved.menu), (Rows{"A2=a", "_=", "B=b", "_=", "Shell=xterm"}));
    // The other writer's rows come after all of the user's, so the three edited rows keep
    // positions 0, 1 and 2.
    EXPECT_EQ(saved.editedRowAt, (std::vector<int>{0, 1, 2}));
    // X=x2 survives because the save works on the file as it is now, not as it was when the menu
    // was loaded. The section itself is written anew: separators in rows 1 and 3 become _1 and _3,
    // and the line with Shell loses its extra blanks.
    EXPECT_EQ(test::readFile(ini()),
              "[MENU2]\r\nX=x2\r\n[MENU1]\r\nA2=a\r\n_1=\r\nB=b\r\n_3=\r\nShell=xterm\r\n");
}

TEST_F(OpenMenuSave, AnEditThatChangedNothingLeavesAnotherWritersFile) {
    test::writeFile(ini(), "[MENU1]\r\nA=a\r\n");
    const MenuLists loaded = load();
    const std::string theirs = "[MENU1]\r\nA=a\r\nB = b\r\n";
    test::writeFile(ini(), theirs);
    // Passing the loaded rows as the edited ones is a save without an edit. There is nothing to
    // merge, so the other writer's file stays byte for byte.
    const MergedMenu saved = saveOpenMenu(dir.path(), 1, loaded, loaded);
    // The result holds the user's own rows and not the B=b that the file has gained, so it is not
    // a picture of the file in this case.
    EXPECT_EQ(rowsOf(saved.menu), (Rows{"A=a"}));
    EXPECT_EQ(test::readFile(ini()), theirs);
}

TEST_F(OpenMenuSave, MergedRowsTheFileHoldsAlreadyWriteNothing) {
    test::writeFile(ini(), "[MENU1]\r\nA=a\r\n");
    const MenuLists loaded = load();
    const std::string theirs = "[MENU1]\r\nA=a\r\n B = b \r\n";
    test::writeFile(ini(), theirs);
    // The user's edit is real this time, but the other writer has added the same row. The merged
    // rows equal those the file loads as, so nothing is written; a rewrite would have changed " B
    // = b " to "B=b".
    const MergedMenu saved = saveOpenMenu(dir.path(), 1, loaded, menuOf({"A=a", "B=b"}));
    EXPECT_EQ(rowsOf(saved.menu), (Rows{"A=a", "B=b"}));
    EXPECT_EQ(test::readFile(ini()), theirs) << "the same change, made by both";
}

// A child process holds the lock until the pipe it reads closes.
class LockHolder {
public:
    // Uses two pipes: the child reports on ready whether it has the lock, and waits on release
    // until the parent closes its end. If a pipe or the fork fails, held() stays false, which the
    // test checks before going on.
    explicit LockHolder(const std::string& file) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        // The child closes its own copy of the writing end of release. With that copy open, its
        // read could not see the end of the pipe, and it would wait forever. It leaves through
        // _exit so that it does not run the exit handlers it inherited from the test program.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            {
                // The lock has a block of its own because _exit runs no destructors. The end of
                // the block releases it first.
                const FolderLock lock(file, "QUOREL.INI");
                const char held = lock.held() ? 'y' : 'n';
                (void)!::write(ready[1], &held, 1);
                // No byte is ever sent on release. The read returns 0 once the parent closes the
                // pipe or ends, so the child does not outlive a test program that dies.
                char c;
                (void)!::read(release[0], &c, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 0;
        // Waits for the child's answer, so the lock is already taken when the constructor returns.
        // If the child ends without answering, the read returns 0 and held_ becomes false; this
        // needs the parent's own writing end closed, as done above.
        held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    // Covers a test that leaves early, for instance through a failed ASSERT, so that no child
    // stays behind with the lock.
    ~LockHolder() { stop(); }
    bool held() const { return held_; }
    // Closing the pipe must come before the wait: the child ends when the pipe closes, and the
    // other order would block forever. After the wait the child is gone and its lock with it. Both
    // members go back to -1, so the destructor's call after an explicit stop() does nothing.
    void stop() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // Negative means no child, which is also what a failed fork returns. stop() waits just for a
    // positive value, since waitpid(-1) would wait for any child of the test program.
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST_F(OpenMenuSave, IsKeptFromASaveUnderWayElsewhereAndLeavesNoFileOfItsOwn) {
    const std::string before = "[MENU1]\r\nA=a\r\n";
    test::writeFile(ini(), before);
    const MenuLists loaded = load();
    const MenuLists edited = menuOf({"A=a", "B=b"});
    LockHolder other(ini());
    ASSERT_TRUE(other.held()) << "this file system keeps no locks";
    try {
        // The limit of 50 ms keeps the test short and comes back in the message below. The
        // constructor has to throw when the time is up, so the line after it is reached just when
        // the lock was wrongly granted.
        const FolderLock mine(ini(), "QUOREL.INI", std::chrono::milliseconds(50));
        ADD_FAILURE() << "the lock was taken while another process held it";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()),
                  "Unable to write to QUOREL.INI: another program has been saving it for 50 ms");
    }
    EXPECT_EQ(test::readFile(ini()), before);
    // Returns after the child has ended, so the save that follows does not race with the release
    // of the lock.
    other.stop();
    saveOpenMenu(dir.path(), 1, loaded, edited);
    EXPECT_EQ(test::readFile(ini()), "[MENU1]\r\nA=a\r\nB=b\r\n");
    // The list of names shows that neither the lock nor the save leaves a file of its own in the
    // folder.
    EXPECT_EQ(test::entriesOf(dir.path()), (std::vector<std::string>{"QUOREL.INI"}));
}

}  // namespace
}  // namespace quorel
