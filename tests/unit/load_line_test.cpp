// The load line: which words stay, which go, and what the line becomes.

#include "strip/rules/load_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorel {
namespace {

// Its directory part holds no blank, so the expected lines below show the path without quotes.
// Entries are matched on its last part, QUOREL.EXE, ten bytes. That is why QUOREL.EX, one byte
// short, stays in the line.
const std::string kProgram = "/opt/tools/QUOREL.EXE";

struct LoadLineCase {
    const char* what;
    std::string before;
    std::string after;
};

TEST(LoadLine, OldEntriesOfTheProgramGoAndItsPathComesLast) {
    const std::vector<LoadLineCase> cases = {
        {"empty line", "", "/opt/tools/QUOREL.EXE"},
        {"another program", "NOTEPAD.EXE", "NOTEPAD.EXE /opt/tools/QUOREL.EXE"},
        {"already entered", "NOTEPAD.EXE /opt/tools/QUOREL.EXE",
         "NOTEPAD.EXE /opt/tools/QUOREL.EXE"},
        {"old path, other case, first", "/old/quorel.exe NOTEPAD.EXE",
         "NOTEPAD.EXE /opt/tools/QUOREL.EXE"},
        {"bare file name", "QUOREL.EXE", "/opt/tools/QUOREL.EXE"},
        {"file name at the very end", "A.EXE /old/QUOREL.EXE", "A.EXE /opt/tools/QUOREL.EXE"},
        {"file name inside a longer name", "MYQUOREL.EXE B.EXE", "B.EXE /opt/tools/QUOREL.EXE"},
        {"file name with a tail", "QUOREL.EXE.OLD", "/opt/tools/QUOREL.EXE"},
        {"shorter than the file name", "QUOREL.EX", "QUOREL.EX /opt/tools/QUOREL.EXE"},
        {"one letter", "X", "X /opt/tools/QUOREL.EXE"},
        {"runs of blanks", "  A.EXE   B.EXE ", "A.EXE B.EXE /opt/tools/QUOREL.EXE"},
        {"a tab does not separate", "A.EXE\tB.EXE", "A.EXE\tB.EXE /opt/tools/QUOREL.EXE"},
        {"nothing but blanks", "     ", "/opt/tools/QUOREL.EXE"},
        // Beyond the classic rows: paths as other systems and older starts wrote them.
        {"backslash path", "C:\\OLD\\QUOREL.EXE CALC", "CALC /opt/tools/QUOREL.EXE"},
        {"comma belongs to the word", "A.EXE,QUOREL.EXE B.EXE", "B.EXE /opt/tools/QUOREL.EXE"},
        {"quoted old path with a blank", "\"/opt/my tools/QUOREL.EXE\" NOTEPAD.EXE",
         "NOTEPAD.EXE /opt/tools/QUOREL.EXE"},
        {"quoted other program keeps its blank", "\"/opt/my apps/gkrellm\" X",
         "\"/opt/my apps/gkrellm\" X /opt/tools/QUOREL.EXE"},
        {"a lone quote groups nothing", "A\"B C.EXE quorel.exe",
         "A\"B C.EXE /opt/tools/QUOREL.EXE"},
    };
    // Old entries are found by searching each word for the file name, not by comparing whole
    // paths. MYQUOREL.EXE and QUOREL.EXE.OLD both contain it and go, and a comma does not end a
    // word, so A.EXE,QUOREL.EXE goes as one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updatedLoadLine(c.before, kProgram), c.after);
    }
}

TEST(LoadLine, APathWithABlankIsQuotedAndReplacedAtTheNextStart) {
    const std::string program = "/opt/my tools/QUOREL.EXE";
    const std::string first = updatedLoadLine("NOTEPAD.EXE", program);
    EXPECT_EQ(first, "NOTEPAD.EXE \"/opt/my tools/QUOREL.EXE\"");
    // Feeding the result back must give the same line. This works if the quoted path is read as
    // one word; split at its blank, it would leave "/opt/my behind at each start.
    EXPECT_EQ(updatedLoadLine(first, program), first);
    EXPECT_EQ(updatedLoadLine(first, "/usr/bin/QUOREL.EXE"), "NOTEPAD.EXE /usr/bin/QUOREL.EXE");
}

TEST(LoadLine, OnlyTheLettersAToZMatchTheirCapitals) {
    // É is C3 89 in UTF-8, é is C3 A9: different bytes, no match.
    EXPECT_EQ(updatedLoadLine("/old/quor\xC3\xA9l X", "/opt/QUOR\xC3\x89L"),
              "/old/quor\xC3\xA9l X /opt/QUOR\xC3\x89L");
    // The two bytes of é are equal on both sides here and the other letters differ just in A to Z
    // case, so the old entry matches and goes.
    EXPECT_EQ(updatedLoadLine("/old/quor\xC3\xA9l X", "/opt/QUOR\xC3\xA9L"),
              "X /opt/QUOR\xC3\xA9L");
    // '[' and '{' sit 32 apart like 'A' and 'a', yet are not letters.
    EXPECT_EQ(updatedLoadLine("/old/[Q] X", "/opt/{q}"), "/old/[Q] X /opt/{q}");
}

TEST(LoadLine, TheFileNameIsWhatFollowsTheLastSlash) {
    EXPECT_EQ(programFileName("/opt/tools/QUOREL.EXE"), "QUOREL.EXE");
    // A backslash does not end a directory in the program's own path. An old entry written with
    // backslashes is dropped all the same, because the file name is searched for inside the word.
    EXPECT_EQ(programFileName("C:\\TOOLS\\QUOREL.EXE"), "C:\\TOOLS\\QUOREL.EXE");
    EXPECT_EQ(programFileName("quorel"), "quorel");
    // With no file name, no other program's entry is taken for ours.
    EXPECT_EQ(updatedLoadLine("A B", "/opt/tools/"), "A B /opt/tools/");
}

}  // namespace
}  // namespace quorel
