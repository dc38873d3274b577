/*
 * Pins down, mostly by tables, how a stored command line is read: whether it is one of two special
 * commands, which program it names, which folder that program starts in and which extension key it
 * has. In the largest table a line goes through readCommandLine, and the program part found there
 * feeds both workingDirectoryFor and extensionKey. Stored folders and associations go through
 * rules of their own. Home folder, variables and users come from TableEnvironment, so the results
 * do not depend on the machine running the tests.
 */
#include "panel/rules/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include "support/param_name.h"

namespace quorel {
namespace {

struct SpecialCase {
    std::string command;
    bool edit;
    bool exit;
};

// Google Test calls this to print the parameter of a failing row; without it the struct would
// appear as raw bytes.
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class SpecialCommand : public testing::TestWithParam<SpecialCase> {};

// EDITQUOREL is exactly ten characters long, so EDITQUORELX and "EDITQUOREL /A" still match, while
// the nine characters of EDITQUORE do not. A leading blank shifts the ten characters and the match
// fails. The comparison is case-sensitive. Both questions are put to each row, so a command taken
// for the wrong one of the two is caught as well.
TEST_P(SpecialCommand, IsRecognisedByItsFirstTenCharacters) {
    EXPECT_EQ(isEditCommand(GetParam().command), GetParam().edit);
    EXPECT_EQ(isExitCommand(GetParam().command), GetParam().exit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecialCommand,
    testing::Values(
        SpecialCase{"EDITQUOREL", true, false}, SpecialCase{"EDITQUORELX", true, false},
        SpecialCase{"EDITQUOREL /A", true, false}, SpecialCase{"editquorel", false, false},
        SpecialCase{"EditQuorel", false, false}, SpecialCase{"EDITQUORE", false, false},
        SpecialCase{" EDITQUOREL", false, false}, SpecialCase{"EXITQUOREL", false, true},
        SpecialCase{"EXITQUOREL now please", false, true}, SpecialCase{"EXITQUORE", false, false},
        SpecialCase{"exitquorel", false, false}, SpecialCase{"", false, false}),
    [](const auto& row) { return test::paramName(row.param.command, true); });

// A home folder, a few variables and users, as a table can name them.
class TableEnvironment : public ShellEnvironment {
public:
    std::string homeDirectory() override { return "/home/u"; }
    // A variable that is set but empty (EMPTY) returns "", an unknown one returns nullopt. The
    // tables expect both to expand to nothing: $EMPTY gives an empty program part and
    // $UNSET_OF_QUOREL/x gives /x.
    std::optional<std::string> environmentVariable(const std::string& name) override {
        static const std::map<std::string, std::string> variables{
            {"HOME", "/home/u"}, {"TOOLS", "/opt/tools"}, {"SPACED", "a b"}, {"EMPTY", ""}};
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    }
    // Only bob has a home here. For any other user the tilde word must stay as written, which the
    // ~nobody-of-quorel row relies on.
    std::optional<std::string> homeOfUser(const std::string& user) override {
        if (user == "bob") return "/home/bob";
        return std::nullopt;
    }
};

TEST(EditCommand, OpensTheMenuFileByItsFullPathQuoted) {
    // The quotes are expected although nothing in this path is special to a shell.
    EXPECT_EQ(editMenuFileCommand("/home/u/.config/quorel"),
              "xdg-open '/home/u/.config/quorel/QUOREL.INI'");
    // Whatever the folder is called, the editor is given exactly that file.
    for (const std::string folder :
         {"/home/u/my config", "/x/it's", "/x/$HOME;rm -rf ~", "/x/a\\b"}) {
        // Splitting the command back into words undoes the quoting, so the check is on what the
        // editor would receive rather than on how the quotes are written. The folders hold a
        // blank, a single quote, a variable with a semicolon, and a backslash.
        const auto words = splitCommandWords(editMenuFileCommand(folder));
        // Must come before the dereference below, as a line that cannot be read gives no words at
        // all.
        ASSERT_TRUE(words) << folder;
        EXPECT_EQ(*words, (std::vector<std::string>{"xdg-open", folder + "/QUOREL.INI"}));
    }
}

// One row: the command as stored, then the expected program part, start folder and extension key.
// The fault stays empty for a line that can be read. Rows with a fault expect an empty program,
// the home folder and no key.
struct PartsCase {
    std::string command;
    std::string program;
    std::string directory;
    std::string key;
    std::string fault = {};
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class CommandParts : public testing::TestWithParam<PartsCase> {};

TEST_P(CommandParts, ProgramPartFolderAndExtensionKey) {
    const PartsCase& c = GetParam();
    TableEnvironment environment;
    const CommandReading command = readCommandLine(c.command, environment);
    // No fault compares as the empty string, which is the default in PartsCase.
    EXPECT_EQ(command.fault.value_or(""), c.fault);
    // Asked for even after a fault: the program part must then be empty, so that nothing half read
    // is used.
    const std::string program = command.programPart();
    EXPECT_EQ(program, c.program);
    // The folder is the program part up to its last slash with a dot added: /dos/EDIT.COM gives
    // /dos/. and /prog gives /. alone. Without a slash it is the home folder, and a relative path
    // is put behind home, so tools/t4 gives /home/u/tools/. here.
    EXPECT_EQ(workingDirectoryFor(program, "/home/u"), c.directory);
    // The key is what follows the last dot of the file name, in the case it was written: COM, sh,
    // and gz for archive.tar.gz. Dots in folders do not count, so /home/u.v/prog has no key;
    // LETTER. has none either, while .profile gives profile.
    EXPECT_EQ(extensionKey(program), c.key);
}

// The fault texts are compared word for word. This one also covers an unclosed backquote, and a
// quote left open in an argument is enough to refuse the whole line.
const std::string kUnbalancedQuote = "The command line has an unbalanced quote";
// Applies to the program part only: "echo $(date)" is read without fault and names echo.
const std::string kRunsACommand = "The program part of the command line would run a command";
const std::string kUnreadable =
    "The program part of the command line holds an expansion that cannot be read";

// Splitting happens after an unquoted variable is expanded: $SPACED/x becomes "a b/x", two words,
// and the program is a; in double quotes it stays the one word "a b/x". Leading assignments are
// skipped, so "LANG=C ~/bin/x.sh" names the script, but "n=0; ls" names nothing because its first
// command is only an assignment. The NUL row passes its length of 6, as the literal would
// otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandParts,
    testing::Values(
        PartsCase{"/dos/EDIT.COM LETTER.TXT", "/dos/EDIT.COM", "/dos/.", "COM"},
        // no folder: the program starts in the home folder
        PartsCase{"CALC", "CALC", "/home/u", ""}, PartsCase{"LETTER.", "LETTER.", "/home/u", ""},
        PartsCase{"README.TXT", "README.TXT", "/home/u", "TXT"}, PartsCase{"x", "x", "/home/u", ""},
        PartsCase{"", "", "/home/u", ""}, PartsCase{"   ", "", "/home/u", ""},
        PartsCase{" CALC now", "CALC", "/home/u", ""}, PartsCase{"a  b", "a", "/home/u", ""},
        // a tab separates as a space does
        PartsCase{"prog\targ x", "prog", "/home/u", ""},
        PartsCase{"\t/opt/x/run.sh\t-v", "/opt/x/run.sh", "/opt/x/.", "sh"},
        PartsCase{"LANG=C\t~/bin/x.sh", "/home/u/bin/x.sh", "/home/u/bin/.", "sh"},
        // unquoted, a blank in a folder name ends the word
        PartsCase{"/my dir/prog.exe", "/my", "/.", ""}, PartsCase{"/prog", "/prog", "/.", ""},
        PartsCase{"/usr/bin/", "/usr/bin/", "/usr/bin/.", ""},
        PartsCase{"/home/u.v/prog -x", "/home/u.v/prog", "/home/u.v/.", ""},
        PartsCase{"/home/u/.profile", "/home/u/.profile", "/home/u/.", "profile"},
        PartsCase{"archive.tar.gz", "archive.tar.gz", "/home/u", "gz"},
        // a backslash escapes, a colon is an ordinary character
        PartsCase{"C:\\DOS\\EDIT.COM", "C:DOSEDIT.COM", "/home/u", "COM"},
        PartsCase{"a:b.sh", "a:b.sh", "/home/u", "sh"},
        // quoted and escaped blanks
        PartsCase{"\"/opt/my dir/prog.sh\" --go", "/opt/my dir/prog.sh", "/opt/my dir/.", "sh"},
        PartsCase{"'/opt/my tools/run' -x", "/opt/my tools/run", "/opt/my tools/.", ""},
        PartsCase{"/opt/my\\ tools/run -x", "/opt/my tools/run", "/opt/my tools/.", ""},
        PartsCase{"\"/opt/a b/c\"d e", "/opt/a b/cd", "/opt/a b/.", ""},
        PartsCase{"\"calc\"", "calc", "/home/u", ""}, PartsCase{"\"\" x", "", "/home/u", ""},
        PartsCase{"'it'\\''s'/x.y", "it's/x.y", "/home/u/it's/.", "y"},
        // relative paths are taken from the home folder
        PartsCase{"tools/t4", "tools/t4", "/home/u/tools/.", ""},
        PartsCase{"./run.sh", "./run.sh", "/home/u/./.", "sh"},
        // the home folder and variables, as the shell expands them
        PartsCase{"~/bin/backup.sh", "/home/u/bin/backup.sh", "/home/u/bin/.", "sh"},
        PartsCase{"$HOME/bin/backup.sh", "/home/u/bin/backup.sh", "/home/u/bin/.", "sh"},
        PartsCase{"${HOME}/bin/backup.sh -v", "/home/u/bin/backup.sh", "/home/u/bin/.", "sh"},
        PartsCase{"~", "/home/u", "/home/.", ""},
        PartsCase{"~bob/run", "/home/bob/run", "/home/bob/.", ""},
        PartsCase{"~nobody-of-quorel/run", "~nobody-of-quorel/run", "/home/u/~nobody-of-quorel/.",
                  ""},
        PartsCase{"$TOOLS/run.sh", "/opt/tools/run.sh", "/opt/tools/.", "sh"},
        PartsCase{"\"$HOME\"/my\\ bin/x", "/home/u/my bin/x", "/home/u/my bin/.", ""},
        PartsCase{"$UNSET_OF_QUOREL/x", "/x", "/.", ""}, PartsCase{"$EMPTY", "", "/home/u", ""},
        // an unquoted variable is split at its blanks, a quoted one is not
        PartsCase{"$SPACED/x", "a", "/home/u", ""},
        PartsCase{"\"$SPACED\"/x", "a b/x", "/home/u/a b/.", ""},
        // quoted or escaped, ~ and $ are plain characters
        PartsCase{"'~/x'", "~/x", "/home/u/~/.", ""}, PartsCase{"\\~/x", "~/x", "/home/u/~/.", ""},
        PartsCase{"'$HOME'/x", "$HOME/x", "/home/u/$HOME/.", ""},
        PartsCase{"~\"/x\"", "~/x", "/home/u/~/.", ""}, PartsCase{"a$", "a$", "/home/u", ""},
        // a line with shell syntax names the program of its first command
        PartsCase{"LANG=C ~/bin/x.sh", "/home/u/bin/x.sh", "/home/u/bin/.", "sh"},
        PartsCase{"~/bin/x; echo done", "/home/u/bin/x", "/home/u/bin/.", ""},
        PartsCase{"~/bin/x>log", "/home/u/bin/x", "/home/u/bin/.", ""},
        PartsCase{"cd /tmp && ls", "cd", "/home/u", ""}, PartsCase{"n=0; ls", "", "/home/u", ""},
        PartsCase{"echo $(date)", "echo", "/home/u", ""}, PartsCase{"# note", "", "/home/u", ""},
        PartsCase{"prog # it's", "prog", "/home/u", ""},
        // lines that cannot be read
        PartsCase{"touch Bob's.txt", "", "/home/u", "", kUnbalancedQuote},
        PartsCase{"\"/opt/my dir/prog", "", "/home/u", "", kUnbalancedQuote},
        PartsCase{"echo `date", "", "/home/u", "", kUnbalancedQuote},
        PartsCase{"prog arg\\", "", "/home/u", "", "The command line ends in a lone backslash"},
        PartsCase{std::string("prog\0x", 6), "", "/home/u", "",
                  "The command line holds a NUL byte"},
        PartsCase{"${HOME/x", "", "/home/u", "", "The command line has an unbalanced brace"},
        PartsCase{"$(foo x", "", "/home/u", "", "The command line has an unbalanced parenthesis"},
        // a program part that would need a command run to be read
        PartsCase{"$(which gimp) x.png", "", "/home/u", "", kRunsACommand},
        PartsCase{"`which gimp`", "", "/home/u", "", kRunsACommand},
        PartsCase{"\"$(which gimp)\"", "", "/home/u", "", kRunsACommand},
        PartsCase{"${X:=y}/run", "", "/home/u", "", kUnreadable},
        PartsCase{"$1/run", "", "/home/u", "", kUnreadable},
        PartsCase{"$((1+2))/run", "", "/home/u", "", kUnreadable}),
    [](const auto& row) { return test::paramName(row.param.command, true); });

struct FolderCase {
    std::string stored;
    std::string folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class StoredFolder : public testing::TestWithParam<FolderCase> {};

// Unlike a command line, a stored folder is one name from start to end: blanks and quotes are part
// of it, so "my work" becomes "/home/u/my work". Only a leading tilde and plain variables are
// replaced, and a relative result is put behind the home folder.
TEST_P(StoredFolder, GetsTheHomeFolderAndVariablesAndIsTakenFromHome) {
    TableEnvironment environment;
    EXPECT_EQ(storedWorkingDirectory(GetParam().stored, environment), GetParam().folder);
}

// An unset variable vanishes, leaving /x of $NOT_SET_Q/x. A command substitution, a lone dollar
// sign and the ${X:-y} form are kept letter for letter.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredFolder,
    testing::Values(FolderCase{"/srv/work", "/srv/work"}, FolderCase{"~", "/home/u"},
                    FolderCase{"~/work", "/home/u/work"}, FolderCase{"~bob/w", "/home/bob/w"},
                    FolderCase{"$HOME/w", "/home/u/w"}, FolderCase{"${TOOLS}/x", "/opt/tools/x"},
                    FolderCase{"work", "/home/u/work"}, FolderCase{"my work", "/home/u/my work"},
                    FolderCase{"/a b/'c'", "/a b/'c'"}, FolderCase{"$NOT_SET_Q/x", "/x"},
                    // nothing in a folder name runs
                    FolderCase{"/tmp/$(touch x)", "/tmp/$(touch x)"},
                    FolderCase{"/tmp/`id`", "/tmp/`id`"}, FolderCase{"/w/$", "/w/$"},
                    FolderCase{"/w/${X:-y}", "/w/${X:-y}"}),
    [](const auto& row) { return test::paramName(row.param.stored, true); });

// The value is cut first, and what remains is put in front of the command to give the result.
struct AssociationCase {
    std::string value;
    std::string cut;
    std::string command;
    std::string result;
};

void PrintTo(const AssociationCase& c, std::ostream* os) {
    *os << '"' << c.value << "\" \"" << c.command << '"';
}

class Association : public testing::TestWithParam<AssociationCase> {};

// The value is cut at the first caret that is not its first character: "a^b^c" leaves a, "^x"
// stays whole and "^^x" leaves one caret. A blank is put between the two parts only when the cut
// value does not already end in one, so "notepad.exe " gains no second blank and "view  " keeps
// its two.
TEST_P(Association, CutThenPutInFrontOfTheCommand) {
    const AssociationCase& c = GetParam();
    const std::string cut = cutAssociation(c.value);
    EXPECT_EQ(cut, c.cut);
    // Joins the cut actually returned, not the expected one, so a wrong cut shows up in both
    // checks.
    EXPECT_EQ(withAssociation(cut, c.command), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Association,
    testing::Values(
        AssociationCase{"notepad.exe ^.txt", "notepad.exe ", "README.TXT",
                        "notepad.exe README.TXT"},
        AssociationCase{"notepad.exe", "notepad.exe", "README.TXT", "notepad.exe README.TXT"},
        AssociationCase{"a^b^c", "a", "doc.x", "a doc.x"},
        AssociationCase{"^x", "^x", "doc.x", "^x doc.x"},
        AssociationCase{"^", "^", "doc.x", "^ doc.x"},
        AssociationCase{"^^x", "^", "doc.x", "^ doc.x"},
        AssociationCase{"x^", "x", "doc.x", "x doc.x"},
        AssociationCase{"view  ^", "view  ", "doc.x -p", "view  doc.x -p"},
        // the whole command line, arguments included, follows the program
        AssociationCase{"xdg-open", "xdg-open", "\"/a b/c.pdf\" 2", "xdg-open \"/a b/c.pdf\" 2"}),
    [](const auto& row) {
        return test::paramName(row.param.value + " " + row.param.command, true);
    });

}  // namespace
}  // namespace quorel
