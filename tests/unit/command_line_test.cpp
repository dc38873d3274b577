#include "panel/rules/command_line.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

struct SpecialCase {
    std::string command;
    bool edit;
    bool exit;
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class SpecialCommand : public testing::TestWithParam<SpecialCase> {};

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
        SpecialCase{"exitquorel", false, false}, SpecialCase{"", false, false}));

struct PartsCase {
    std::string command;
    std::string program;
    std::string directory;
    std::string key;
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class CommandParts : public testing::TestWithParam<PartsCase> {};

TEST_P(CommandParts, ProgramPartFolderAndExtensionKey) {
    const PartsCase& c = GetParam();
    const std::string program = programPart(c.command);
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(workingDirectoryFor(program), c.directory);
    EXPECT_EQ(extensionKey(program), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandParts,
    testing::Values(
        PartsCase{"/dos/EDIT.COM LETTER.TXT", "/dos/EDIT.COM", "/dos/.", "COM"},
        PartsCase{"CALC", "CALC", ".", ""}, PartsCase{"LETTER.", "LETTER.", ".", ""},
        PartsCase{"README.TXT", "README.TXT", ".", "TXT"}, PartsCase{"x", "x", ".", ""},
        PartsCase{"", "", ".", ""},
        // a blank in position 1 never ends the program part
        PartsCase{" CALC", " CALC", ".", ""}, PartsCase{" CALC now", " CALC", ".", ""},
        PartsCase{"a  b", "a", ".", ""},
        // a tab is an ordinary character
        PartsCase{"prog\targ x", "prog\targ", ".", ""},
        // unquoted, a blank in a folder name cuts the program part
        PartsCase{"/my dir/prog.exe", "/my", "/.", ""}, PartsCase{"/prog", "/prog", "/.", ""},
        PartsCase{"/usr/bin/", "/usr/bin/", "/usr/bin/.", ""},
        PartsCase{"/home/u.v/prog -x", "/home/u.v/prog", "/home/u.v/.", ""},
        PartsCase{"/home/u/.profile", "/home/u/.profile", "/home/u/.", "profile"},
        PartsCase{"archive.tar.gz", "archive.tar.gz", ".", "gz"},
        // backslash and colon are ordinary characters in a Linux file name
        PartsCase{"C:\\DOS\\EDIT.COM", "C:\\DOS\\EDIT.COM", ".", "COM"},
        PartsCase{"a:b.sh", "a:b.sh", ".", "sh"},
        // a quoted program part is the text inside the quotes
        PartsCase{"\"/opt/my dir/prog.sh\" --go", "/opt/my dir/prog.sh", "/opt/my dir/.", "sh"},
        PartsCase{"\"/opt/my dir/notes.txt\"", "/opt/my dir/notes.txt", "/opt/my dir/.", "txt"},
        PartsCase{"\"calc\"", "calc", ".", ""}, PartsCase{"\"\" x", "", ".", ""},
        PartsCase{"\"/opt/a b/c\"d e", "/opt/a b/c", "/opt/a b/.", ""},
        // no closing quote: everything after the opening one
        PartsCase{"\"/opt/my dir/prog", "/opt/my dir/prog", "/opt/my dir/.", ""},
        PartsCase{"\"", "", ".", ""}));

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

TEST_P(Association, CutThenPutInFrontOfTheCommand) {
    const AssociationCase& c = GetParam();
    const std::string cut = cutAssociation(c.value);
    EXPECT_EQ(cut, c.cut);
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
        AssociationCase{"xdg-open", "xdg-open", "\"/a b/c.pdf\" 2", "xdg-open \"/a b/c.pdf\" 2"}));

}  // namespace
}  // namespace quorel
