// The edit keys of the panel, typed into its list or chosen from its
// context menu, with the dialogs answered by the scripted platform; what
// counts is what the menu file and the panel show afterwards.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QAction>
#include <QTimer>
#include <optional>

#include "menufile/menu_file.h"
#include "support/immutable_file.h"
#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

// Each test writes a menu file, shows menu 1 from it at rest, queues the answers to the dialogs it
// expects, and only then types a key or triggers a menu action, because the dialogs come up while
// the key is handled. The outcome is read from the file, from the panel's two parallel lists
// (texts in ListBox1, commands in ListBox2), from its height and from the platform's record of
// dialogs and messages. Teardown fails on answers left over and on reported write failures, so a
// test that expects such a failure has to clear the record itself.
const std::vector<Entry> kFiveRows{{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"E", "e"}};

using Lines = std::vector<std::string>;

class EditKeysTest : public FormFixture {
protected:
    // Shows menu 1 holding these entries, at rest, with `row` selected
    // (-1: none). `more` is put in the file before the menu.
    void openMenu(const std::vector<Entry>& entries, int row, const std::string& more = "") {
        // `more` follows directly on the [OPTIONS] lines, so it has to begin with a section header
        // of its own unless it is meant as further options.
        writeIni("[OPTIONS]\r\nSpeed=1000\r\n" + more + menuSectionText(1, entries));
        showMenu(1, 500);
        // The slide-in has to be over before a row is selected and a key typed; the tests here are
        // about a panel at rest.
        ASSERT_TRUE(slideToRest());
        panel().ListBox1->setItemIndex(row);
        ASSERT_EQ(panel().ListBox1->ItemIndex(), row);
    }
    // Gives nullopt when the section is missing altogether, which is how a deleted last entry and
    // a directory never stored are recognised.
    std::optional<Lines> menu1() const { return sectionLines(readIni(), "MENU1"); }
    std::vector<std::string> texts() { return panel().ListBox1->rows(); }
    std::vector<std::string> commands() { return panel().ListBox2->rows(); }
    // The prompts in the order the dialogs were shown, so one comparison checks both which dialogs
    // came and their sequence.
    std::vector<std::string> prompts() const {
        std::vector<std::string> shown;
        for (const DialogShown& d : platform.dialogs) shown.push_back(d.prompt);
        return shown;
    }
    // Each case of a test that runs several starts from clean records; the
    // captions of the dialogs so far are checked first, as at the test's end.
    void startCase() {
        expectOwnCaptions();
        platform.clearRecords();
    }
    void expectOwnCaptions() const {
        for (const DialogShown& d : platform.dialogs) EXPECT_EQ(d.caption, "Quorel");
    }
    void TearDown() override {
        expectOwnCaptions();
        EXPECT_EQ(platform.unusedAnswers(), 0u) << "a scripted dialog never came";
        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
    }
};

// A separator written "_=" comes back "_1=" once the section is rewritten;
// a key that changed no row writes nothing, so it stays "_=".
const std::vector<Entry> kWithSeparator{{"A", "a"}, {"_", ""}, {"B", "b"}};
// Finding "_=" here proves more than equal contents: a rewrite with the same entries would have
// turned it into "_1=".
const Lines kWithSeparatorAsWritten{"A=a", "_=", "B=b"};

TEST_F(EditKeysTest, CancellingTheTextNeverAsksForTheCommandAndLeavesTheFile) {
    struct Case {
        char key;
        std::string startText;
    };
    // Row 0 is selected for all three keys, yet only "=" starts from its text "A"; the two adding
    // keys start from an empty field.
    for (const Case& c : {Case{'+', ""}, Case{'_', ""}, Case{'=', "A"}}) {
        SCOPED_TRACE(std::string("key ") + c.key);
        startCase();
        openMenu(kWithSeparator, 0);
        platform.cancel("Text in menu:");
        typeChar(c.key);
        // Only the text prompt has been given an answer, so a count of one also shows that
        // "Command:" did not follow.
        ASSERT_EQ(platform.dialogs.size(), 1u);
        EXPECT_EQ(platform.dialogs[0].prompt, "Text in menu:");
        EXPECT_EQ(platform.dialogs[0].initialValue, c.startText);
        EXPECT_EQ(texts(), (Lines{"A", "", "B"}));
        EXPECT_EQ(menu1(), kWithSeparatorAsWritten);
        EXPECT_EQ(panel().ListBox1->ItemIndex(), 0);
        panel().Close();
    }
}

TEST_F(EditKeysTest, ConfirmingTheTextButCancellingTheCommandChangesNothing) {
    for (const char key : {'+', '_', '='}) {
        SCOPED_TRACE(std::string("key ") + key);
        openMenu(kWithSeparator, 2);
        startCase();
        // The confirmed "New" must be held back until the command is confirmed too; a text stored
        // at once would show up in the list below.
        platform.answer("Text in menu:", "New");
        platform.cancel("Command:");
        typeChar(key);
        EXPECT_EQ(prompts(), (Lines{"Text in menu:", "Command:"}));
        EXPECT_EQ(texts(), (Lines{"A", "", "B"}));
        EXPECT_EQ(commands(), (Lines{"a", "", "b"}));
        EXPECT_EQ(menu1(), kWithSeparatorAsWritten);
        panel().Close();
    }
}

TEST_F(EditKeysTest, AQuestionMarkCommandIsReplacedByThePickedProgram) {
    struct Case {
        std::string typed;
        std::optional<std::string> picked;
        // How many times the program picker must open: once if the command begins with "?", not at
        // all for an empty one or for a "?" further on, as in "xterm ?".
        int pickers;
        std::string stored;
    };
    const Case cases[] = {
        {"?", "/usr/bin/xterm", 1, "/usr/bin/xterm"},
        // a path the shell would split is stored quoted, so that it runs as picked
        {"?gedit --new", "/opt/my tools/run", 1, "'/opt/my tools/run'"},
        {"", std::nullopt, 0, ""},
        {"xterm ?", std::nullopt, 0, "xterm ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command \"" + c.typed + "\"");
        openMenu({{"A", "a"}}, 0);
        startCase();
        platform.answer("Text in menu:", "New");
        platform.answer("Command:", c.typed);
        if (c.pickers > 0) platform.pickFile(c.picked);
        typeChar('_');
        EXPECT_EQ(platform.filePickers, c.pickers);
        // For the path with a blank the file line reads New="'/opt/my tools/run'": the outer pair
        // belongs to the file, the inner single quotes to the command. The plain path is written
        // without either.
        EXPECT_EQ(commands(), (Lines{"a", c.stored}));
        // The menu file keeps a value in quotes inside a pair of its own.
        const bool quoted = !c.stored.empty() && c.stored.front() == '\'';
        EXPECT_EQ(menu1(), (Lines{"A=a", "New=" + (quoted ? "\"" + c.stored + "\"" : c.stored)}));
        panel().Close();
    }
}

// Cancelling the program picker cancels the key, as a Cancel of either
// input dialog does: no empty command, no entry added, the file untouched.
struct PickerCancelled {
    std::string rule;
    char key;
    std::string command;  // typed into "Command:"
    // GoogleTest finds this function by its argument type and prints the rule for a failing row,
    // instead of the bytes of the struct.
    friend void PrintTo(const PickerCancelled& row, std::ostream* out) { *out << row.rule; }
};

// EditKeysTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class PickerCancelledTest : public EditKeysTest,
                            public ::testing::WithParamInterface<PickerCancelled> {};

TEST_P(PickerCancelledTest, LeavesTheMenuAndTheFileAsTheyWere) {
    const PickerCancelled& c = GetParam();
    openMenu(kWithSeparator, 2);
    const std::string before = readIni();
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", c.command);
    // An empty optional stands for a picker closed with Cancel, unlike a picked path.
    platform.pickFile(std::nullopt);
    typeChar(c.key);
    EXPECT_EQ(prompts(), (Lines{"Text in menu:", "Command:"}));
    EXPECT_EQ(platform.filePickers, 1);
    EXPECT_EQ(texts(), (Lines{"A", "", "B"}));
    EXPECT_EQ(commands(), (Lines{"a", "", "b"}));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 2);
    // Three rows of 16 pixels and 12 pixels besides make 60, the height from before the key.
    EXPECT_EQ(panel().Height(), 3 * 16 + 12);
    // The cancel path has to end the busy state as well as the normal one does.
    EXPECT_FALSE(panel().Busy());
    EXPECT_EQ(readIni(), before) << "the menu file changed";
}

// The first argument is left empty on purpose: the test names then start with the fixture's name,
// without a prefix.
INSTANTIATE_TEST_SUITE_P(, PickerCancelledTest,
                         ::testing::Values(PickerCancelled{"change keeps the command", '=', "?"},
                                           PickerCancelled{"add before adds nothing", '+', "?"},
                                           PickerCancelled{"add at the end adds nothing", '_', "?"},
                                           PickerCancelled{
                                               "change with words after the question mark", '=',
                                               "?gedit --new"}),
                         [](const auto& row) { return paramName(row.param.rule); });

TEST_F(EditKeysTest, PlusInsertsAboveTheSelectedRowAndGrowsThePanelAtItsLowerEdge) {
    openMenu(kFiveRows, 2);
    const int top = panel().Top();
    const int height = panel().Height();
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", "new");
    typeChar('+');
    // The new entry takes index 2 and pushes C down to 3, so the selection stays at the same index
    // but now means the new row.
    EXPECT_EQ(texts(), (Lines{"A", "B", "New", "C", "D", "E"}));
    EXPECT_EQ(commands(), (Lines{"a", "b", "new", "c", "d", "e"}));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 2);
    EXPECT_EQ(panel().Height(), height + 16);
    EXPECT_EQ(panel().Top(), top);
    // Height() is the panel's own figure and geometry() the real window's; both are checked so
    // that they cannot drift apart.
    EXPECT_EQ(panel().geometry().height(), height + 16) << "the window follows";
    EXPECT_EQ(menu1(), (Lines{"A=a", "B=b", "New=new", "C=c", "D=d", "E=e"}));
}

TEST_F(EditKeysTest, UnderscoreAppendsAndSelectsTheNewLastRow) {
    openMenu(kFiveRows, 1);
    const int height = panel().Height();
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", "new");
    typeChar('_');
    // The selected row 1 plays no part in where the entry goes: it is appended at index 5, and the
    // selection moves there.
    EXPECT_EQ(texts(), (Lines{"A", "B", "C", "D", "E", "New"}));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 5);
    EXPECT_EQ(panel().Height(), height + 16);
    EXPECT_EQ(menu1(), (Lines{"A=a", "B=b", "C=c", "D=d", "E=e", "New=new"}));
}

TEST_F(EditKeysTest, AnEmptyTextMakesASeparatorSavedUnderItsRow) {
    openMenu(kFiveRows, 1);
    // A text of blanks alone counts as empty and so makes a separator. It lands at index 1,
    // counted from zero, and is therefore saved as "_1=".
    platform.answer("Text in menu:", "   ");
    platform.answer("Command:", "");
    typeChar('+');
    EXPECT_EQ(texts(), (Lines{"A", "", "B", "C", "D", "E"}));
    EXPECT_EQ(menu1(), (Lines{"A=a", "_1=", "B=b", "C=c", "D=d", "E=e"}));
}

TEST_F(EditKeysTest, DeleteNeedsTheTextConfirmedExactlyAsItStands) {
    struct Case {
        std::string answered;
        bool deletes;
    };
    // Neither a different case, a blank at the end nor a repeated letter is forgiven, and an empty
    // answer deletes nothing.
    const Case cases[] = {{"C", true}, {"c", false}, {"C ", false}, {"", false}, {"CC", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("answered \"" + c.answered + "\"");
        startCase();
        openMenu(kFiveRows, 2);
        const int height = panel().Height();
        platform.answer("Delete:", c.answered);
        typeChar('-');
        ASSERT_EQ(platform.dialogs.size(), 1u);
        // The field starts with the row's own text, so confirming it unchanged is enough to delete
        // the entry.
        EXPECT_EQ(platform.dialogs[0].initialValue, "C");
        if (c.deletes) {
            EXPECT_EQ(texts(), (Lines{"A", "B", "D", "E"}));
            EXPECT_EQ(commands(), (Lines{"a", "b", "d", "e"}));
            EXPECT_EQ(menu1(), (Lines{"A=a", "B=b", "D=d", "E=e"}));
            // One row less takes 16 pixels off the height; a refused deletion below must leave it
            // alone.
            EXPECT_EQ(panel().Height(), height - 16);
        } else {
            EXPECT_EQ(texts(), (Lines{"A", "B", "C", "D", "E"}));
            EXPECT_EQ(menu1(), (Lines{"A=a", "B=b", "C=c", "D=d", "E=e"}));
            EXPECT_EQ(panel().Height(), height);
        }
        panel().Close();
    }
}

TEST_F(EditKeysTest, DeleteSelectsTheFollowingRowOrTheNewLastRow) {
    struct Case {
        int row;
        Lines left;
        int selected;
    };
    // Deleting row 1 brings C up to index 1, which stays selected. Deleting row 4 leaves no row 4,
    // so the selection falls back to 3.
    const Case cases[] = {
        {4, {"A", "B", "C", "D"}, 3},
        {1, {"A", "C", "D", "E"}, 1},
        {0, {"B", "C", "D", "E"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        startCase();
        openMenu(kFiveRows, c.row);
        // The answer is the row's own text, since anything else would leave the entry in place.
        platform.answer("Delete:", kFiveRows[static_cast<size_t>(c.row)].first);
        typeChar('-');
        EXPECT_EQ(texts(), c.left);
        EXPECT_EQ(panel().ListBox1->ItemIndex(), c.selected);
        panel().Close();
    }
}

TEST_F(EditKeysTest, DeletingTheOnlyEntryAsksForANewOneAndRollsUpWhenDeclined) {
    openMenu({{"A", "a"}}, 0);
    platform.answer("Delete:", "A");
    // An empty menu leads straight on to the text prompt for a new entry; declining it is what
    // makes the panel roll up.
    platform.cancel("Text in menu:");
    typeChar('-');
    EXPECT_EQ(prompts(), (Lines{"Delete:", "Text in menu:"}));
    EXPECT_TRUE(texts().empty());
    // The last entry takes its section with it: nullopt, not an empty list of lines.
    EXPECT_EQ(menu1(), std::nullopt) << readIni();
    EXPECT_TRUE(panel().Timer2->isActive());
    // With no command set, the slide-out ends without a launch, as the last check confirms.
    EXPECT_EQ(panel().Command(), "");
    EXPECT_FALSE(panel().Busy());
    ASSERT_TRUE(slideOut());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(platform.launches.empty());
}

TEST_F(EditKeysTest, DeletingTheOnlyEntryAndGivingANewOneKeepsThePanel) {
    openMenu({{"A", "a"}}, 0);
    const int height = panel().Height();
    platform.answer("Delete:", "A");
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", "new");
    typeChar('-');
    EXPECT_EQ(texts(), (Lines{"New"}));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 0);
    // The deletion and the new entry cancel each other out, one row each, so the height is that of
    // a one-row menu again.
    EXPECT_EQ(panel().Height(), height);
    EXPECT_FALSE(panel().Timer2->isActive());
    EXPECT_EQ(menu1(), (Lines{"New=new"}));
}

TEST_F(EditKeysTest, ChangeKeepsTheSizeAndStartsFromTheRow) {
    struct Case {
        int row;
        std::string startText, startCommand;
        Lines saved;
    };
    // Changing row 0 rewrites the section, so the untouched separator turns from "_=" into "_1=".
    // Changing row 1 turns the separator itself into an ordinary entry.
    const Case cases[] = {
        {0, "A", "a", {"X=x", "_1=", "B=b"}},
        {1, "", "", {"A=a", "X=x", "B=b"}},  // a separator starts empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        startCase();
        openMenu(kWithSeparator, c.row);
        const QRect place = panel().geometry();
        platform.answer("Text in menu:", "X");
        platform.answer("Command:", "x");
        typeChar('=');
        ASSERT_EQ(platform.dialogs.size(), 2u);
        EXPECT_EQ(platform.dialogs[0].initialValue, c.startText);
        EXPECT_EQ(platform.dialogs[1].initialValue, c.startCommand);
        // The whole rectangle is compared, so a window that kept its size but moved would fail
        // too.
        EXPECT_EQ(panel().geometry(), place);
        EXPECT_EQ(panel().ListBox1->ItemIndex(), c.row);
        EXPECT_EQ(menu1(), c.saved);
        panel().Close();
    }
}

TEST_F(EditKeysTest, WorkdirectoryIsWrittenUnderTheCommandLineOnlyWhenConfirmed) {
    // The field starts with the directory stored for the command.
    openMenu({{"A", "run a"}, {"B", "run b"}}, 1, "[WORKDIRECTORY]\r\nrun b=/srv/b\r\n");
    platform.answer("Workdirectory", "");
    typeChar('|');
    ASSERT_EQ(platform.dialogs.size(), 1u);
    EXPECT_EQ(platform.dialogs[0].initialValue, "/srv/b");
    // Confirming an empty field stores an empty directory under the command; the key is kept, not
    // removed.
    EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"), (Lines{"run b="}));

    platform.answer("Workdirectory", "/home/me/work dir");
    // The directory is filed under the command of the selected row, so from here on the key is
    // "run a", and its line is added after that of "run b".
    panel().ListBox1->setItemIndex(0);
    typeChar('|');
    EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"),
              (Lines{"run b=", "run a=/home/me/work dir"}));

    // The expected section is taken from the file as it stands before the cancelled dialog, with
    // both earlier changes in it.
    const std::string before = readIni();
    platform.cancel("Workdirectory");
    typeChar('|');
    EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"), sectionLines(before, "WORKDIRECTORY"));
    EXPECT_EQ(texts(), (Lines{"A", "B"}));
    EXPECT_EQ(menu1(), (Lines{"A=run a", "B=run b"}));
}

TEST_F(EditKeysTest, WorkdirectoryIsRefusedForACommandLineTheFileCannotKeepAsAKey) {
    // Stored under such a key, the directory would never be found again, and
    // a key beginning with "[" would even start a section of its own.
    const std::string others = "[WORKDIRECTORY]\r\nrun b=/srv/b\r\n";
    // Read back, "env A=1 prog" would be cut at its first "=" into the key "env A", and ";prog"
    // would count as a comment.
    for (const std::string command : {"env A=1 prog", "[x] prog", ";prog"}) {
        SCOPED_TRACE(command);
        startCase();
        openMenu({{"A", command}}, 0, others);
        typeChar('|');
        // The refusal comes before the directory is asked for, so nothing is typed in vain; a
        // single message takes the dialog's place.
        EXPECT_TRUE(platform.dialogs.empty());
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_NE(platform.messages[0].find("working directory"), std::string::npos);
        EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"), (Lines{"run b=/srv/b"}));
        EXPECT_EQ(commands(), (Lines{command}));
        panel().Close();
    }
}

TEST_F(EditKeysTest, AWorkdirectoryWithALineBreakIsRefusedAndAskedForAgainAsTyped) {
    // Written, the line break would become a blank: another folder.
    openMenu({{"A", "run a"}}, 0);
    // Two answers to the same prompt are used up in the order they were queued: the refused one
    // first, then the one that is stored.
    platform.answer("Workdirectory", "/srv/two\nlines");
    platform.answer("Workdirectory", "/srv/one");
    typeChar('|');
    ASSERT_EQ(platform.dialogs.size(), 2u);
    // The second dialog opens with the refused text, line break included, so that it can be
    // corrected instead of typed again.
    EXPECT_EQ(platform.dialogs[1].initialValue, "/srv/two\nlines");
    EXPECT_EQ(platform.messages,
              (Lines{"A working directory cannot hold a line break, which the menu file cannot "
                     "store."}));
    EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"), (Lines{"run a=/srv/one"}));
}

TEST_F(EditKeysTest, WorkdirectoryCancelledOnAFreshFileWritesNoSection) {
    openMenu({{"A", "a"}}, 0);
    platform.cancel("Workdirectory");
    typeChar('|');
    // Cancelling must not leave an empty [WORKDIRECTORY] header behind either.
    EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"), std::nullopt);
}

TEST_F(EditKeysTest, ATextTheFileCannotKeepIsRefusedAndAskedForAgainAsTyped) {
    // Each text would be misread as a menu line: "=" ends the key, "_" marks a separator, ";" a
    // comment and "[" a section. Blanks around "_x" do not get it past the check.
    for (const std::string refused : {"a=b", "_x", ";x", "[x", "  _x  "}) {
        SCOPED_TRACE("text \"" + refused + "\"");
        startCase();
        openMenu({{"A", "a"}}, 0);
        platform.answer("Text in menu:", refused);
        platform.answer("Text in menu:", "  Fine  ");
        platform.answer("Command:", "  fine  ");
        typeChar('_');
        // The expected message comes from entryTextRefusal() itself, so its wording is not
        // repeated here.
        EXPECT_EQ(platform.messages, (Lines{*entryTextRefusal(refused)}));
        ASSERT_EQ(platform.dialogs.size(), 3u);
        EXPECT_EQ(platform.dialogs[1].prompt, "Text in menu:");
        EXPECT_EQ(platform.dialogs[1].initialValue, refused);
        // The text loses its end blanks; the command comes back as entered.
        EXPECT_EQ(texts(), (Lines{"A", "Fine"}));
        EXPECT_EQ(commands(), (Lines{"a", "  fine  "}));
        panel().Close();
        // Reading the file with loadMenu shows that the blanks around the command survive storing,
        // not just that the panel still holds them.
        EXPECT_EQ(loadMenu(IniFile(dir.path(), "QUOREL.INI"), 1).commands,
                  (Lines{"a", "  fine  "}));
    }
}

TEST_F(EditKeysTest, LongNonAsciiAndBlankEntriesComeBackFromTheFileAsEntered) {
    struct Case {
        std::string text, command;
    };
    // The first text is 249 letters and three umlauts, 255 bytes in UTF-8. The commands hold what
    // a text may not, such as ";" and "=", as well as blanks alone and a value wholly in quotes,
    // which must not lose them.
    const Case cases[] = {
        {std::string(249, 'x') + "\u00c4\u00d6\u00dc",
         "prog --title=\"Gr\u00fc\u00dfe\" " + std::string(230, 'y')},
        {"\u65e5\u672c\u8a9e", "\"/opt/my tools/run\" ; x=1"},
        {"Blank command", "   "},
        {"Quoted", "\"quoted\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        startCase();
        openMenu({{"A", "a"}}, 0);
        platform.answer("Text in menu:", c.text);
        platform.answer("Command:", c.command);
        typeChar('_');
        // The panel is closed first and the lists are loaded anew, so the comparison rests on what
        // was stored.
        panel().Close();
        const MenuLists stored = loadMenu(IniFile(dir.path(), "QUOREL.INI"), 1);
        EXPECT_EQ(stored.texts, (Lines{"A", c.text}));
        EXPECT_EQ(stored.commands, (Lines{"a", c.command}));
    }
}

TEST_F(EditKeysTest, ARefusedTextThenCancelledStopsTheKey) {
    openMenu({{"A", "a"}}, 0);
    platform.answer("Text in menu:", "x=y");
    platform.cancel("Text in menu:");
    typeChar('=');
    // The second prompt is the repeat after the refusal. Cancelling it ends the key, so "Command:"
    // never comes and the one message stays the only one.
    EXPECT_EQ(prompts(), (Lines{"Text in menu:", "Text in menu:"}));
    EXPECT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(texts(), (Lines{"A"}));
    EXPECT_EQ(menu1(), (Lines{"A=a"}));
}

TEST_F(EditKeysTest, AnUnwritableMenuFileIsReportedAndLosesNothing) {
    struct Case {
        char key;
        std::vector<std::pair<std::string, std::string>> answers;  // prompt, text
        Lines shown;
    };
    const Case cases[] = {
        {'_', {{"Text in menu:", "New"}, {"Command:", "new"}}, {"A", "B"}},
        {'-', {{"Delete:", "B"}}, {"A", "B"}},
        {'|', {{"Workdirectory", "/w"}}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key);
        startCase();
        openMenu({{"A", "a"}, {"B", "b"}}, 1);
        const std::string before = readIni();
        {
            // The lock lives only in this block: the file is writable again before the next case
            // calls writeIni() on it.
            const ImmutableFile lock(iniPath());
            ASSERT_TRUE(lock.ok()) << "cannot make the file unwritable here";
            for (const auto& [prompt, text] : c.answers) platform.answer(prompt, text);
            typeChar(c.key);
        }
        EXPECT_EQ(platform.failures, (Lines{"Unable to write to QUOREL.INI."}));
        EXPECT_EQ(readIni(), before);
        // After "_" the text "New" must be gone from the list again, and after "-" the entry B
        // must be back, because neither change reached the file.
        EXPECT_EQ(texts(), c.shown) << "the panel shows what the file holds";
        EXPECT_EQ(panel().Height(), static_cast<int>(c.shown.size()) * 16 + 12);
        EXPECT_FALSE(panel().Busy());
        // Cleared after the check above because TearDown treats any failure still on record as an
        // error.
        platform.failures.clear();
        panel().Close();
    }
}

// Another writer changed the open menu's section meanwhile: the edit is
// merged with its lines, the panel shows the merged menu, and the selection
// stays on the edited entry.
TEST_F(EditKeysTest, AnEditKeepsAnotherWritersLinesAndThePanelShowsThem) {
    openMenu({{"A", "a"}, {"B", "b"}}, 1);
    // Written behind the back of the open panel, which still shows A and B with B selected in row
    // 1.
    writeIni("[OPTIONS]\r\nSpeed=1000\r\n" +
             menuSectionText(1, {{"Theirs", "t"}, {"A", "a"}, {"B", "b"}}));
    platform.answer("Text in menu:", "Mine");
    platform.answer("Command:", "m");
    typeChar('=');
    // In the new file row 1 holds A, so an edit applied by row number would have overwritten it.
    // The change has to follow the entry B, now in row 2.
    EXPECT_EQ(menu1(), (Lines{"Theirs=t", "A=a", "Mine=m"}));
    EXPECT_EQ(texts(), (Lines{"Theirs", "A", "Mine"}));
    EXPECT_EQ(commands(), (Lines{"t", "a", "m"}));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 2);
    EXPECT_EQ(panel().Height(), 3 * 16 + 12);
}

TEST_F(EditKeysTest, WithNoRowSelectedOnlyUnderscoreDoesAnything) {
    for (const char key : {'+', '=', '-', '|'}) {
        SCOPED_TRACE(std::string("key ") + key);
        startCase();
        // With -1 there is no row to insert above, change, delete or give a directory, so these
        // four keys must not even open a dialog.
        openMenu(kWithSeparator, -1);
        const std::string before = readIni();
        typeChar(key);
        EXPECT_TRUE(platform.dialogs.empty());
        EXPECT_EQ(readIni(), before) << "nothing is saved";
        EXPECT_EQ(texts(), (Lines{"A", "", "B"}));
        panel().Close();
    }
    openMenu(kWithSeparator, -1);
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", "new");
    typeChar('_');
    EXPECT_EQ(texts(), (Lines{"A", "", "B", "New"}));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 3);
    // Here the section is rewritten, which shows in the separator's "_1="; for the keys above the
    // file stayed byte for byte the same.
    EXPECT_EQ(menu1(), (Lines{"A=a", "_1=", "B=b", "New=new"}));
}

TEST_F(EditKeysTest, EachContextMenuItemDoesExactlyItsKey) {
    struct Case {
        const char* item;
        // A pointer to member lets the table name an action of the panel before it is applied to
        // the shown one; the five actions share the type of Change1.
        decltype(&TUserForm::Change1) action;
        std::vector<std::pair<std::string, std::string>> answers;  // prompt, text
        Lines saved;
    };
    // Every case starts with B in row 1 selected, so "Add" puts X above it while "Add below" puts
    // X at the end of the menu, not directly under B.
    const Case cases[] = {
        {"Change",
         &TUserForm::Change1,
         {{"Text in menu:", "X"}, {"Command:", "x"}},
         {"A=a", "X=x", "C=c", "D=d", "E=e"}},
        {"Add",
         &TUserForm::Add1,
         {{"Text in menu:", "X"}, {"Command:", "x"}},
         {"A=a", "X=x", "B=b", "C=c", "D=d", "E=e"}},
        {"Delete", &TUserForm::Delete1, {{"Delete:", "B"}}, {"A=a", "C=c", "D=d", "E=e"}},
        {"Add below",
         &TUserForm::Addbelow1,
         {{"Text in menu:", "X"}, {"Command:", "x"}},
         {"A=a", "B=b", "C=c", "D=d", "E=e", "X=x"}},
        {"Workdirectory",
         &TUserForm::Workdirectory1,
         {{"Workdirectory", "/w"}},
         {"A=a", "B=b", "C=c", "D=d", "E=e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        startCase();
        openMenu(kFiveRows, 1);
        for (const auto& [prompt, text] : c.answers) platform.answer(prompt, text);
        (panel().*c.action)->trigger();
        EXPECT_EQ(menu1(), c.saved);
        // Workdirectory leaves the menu lines alone and writes "/w" under B's command "b"; the
        // other four must not create that section.
        const bool directory = c.action == &TUserForm::Workdirectory1;
        EXPECT_EQ(sectionLines(readIni(), "WORKDIRECTORY"),
                  directory ? std::optional<Lines>(Lines{"b=/w"}) : std::nullopt);
        panel().Close();
    }
}

}  // namespace
}  // namespace quorel::test
