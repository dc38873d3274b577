#include "platform/posix/command_words.h"

#include <gtest/gtest.h>

namespace quorel::posix {
namespace {

struct SyntaxCase {
    std::string line;
    bool shell;
};

void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ShellSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(ShellSyntax, DecidesWhoReadsTheLine) {
    EXPECT_EQ(hasShellSyntax(GetParam().line), GetParam().shell) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellSyntax,
    testing::Values(
        SyntaxCase{"xdg-open QUOREL.INI", false},
        SyntaxCase{"gimp \"my picture.png\" 'x y' a\\ b", false}, SyntaxCase{"", false},
        SyntaxCase{"   ", false}, SyntaxCase{"prog --size=10", false},  // '=' after the first word
        SyntaxCase{"prog a=b", false}, SyntaxCase{"LANG=C prog", true}, SyntaxCase{"  X=1", true},
        SyntaxCase{"echo $HOME", true}, SyntaxCase{"echo `date`", true}, SyntaxCase{"a | b", true},
        SyntaxCase{"a & b", true}, SyntaxCase{"a; b", true}, SyntaxCase{"a < in", true},
        SyntaxCase{"a > out", true}, SyntaxCase{"(a)", true}, SyntaxCase{"ls *.txt", true},
        SyntaxCase{"ls file?", true}, SyntaxCase{"ls [ab]", true}, SyntaxCase{"cd ~", true},
        SyntaxCase{"prog # note", true}, SyntaxCase{"echo \"$x\"", true}));

struct WordsCase {
    std::string line;
    std::optional<std::vector<std::string>> words;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class CommandWords : public testing::TestWithParam<WordsCase> {};

TEST_P(CommandWords, SplitLikeTheShell) {
    EXPECT_EQ(splitCommandWords(GetParam().line), GetParam().words) << GetParam().line;
}

using Words = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, CommandWords,
    testing::Values(WordsCase{"xdg-open QUOREL.INI", Words{"xdg-open", "QUOREL.INI"}},
                    WordsCase{"  a   b  ", Words{"a", "b"}}, WordsCase{"", Words{}},
                    WordsCase{"   ", Words{}}, WordsCase{"a\tb", Words{"a\tb"}},
                    WordsCase{"\"/opt/my dir/prog\" x", Words{"/opt/my dir/prog", "x"}},
                    WordsCase{"'it''s' x", Words{"its", "x"}},
                    WordsCase{"'a \\ \"b'", Words{"a \\ \"b"}},
                    WordsCase{"\"a \\\"q\\\" \\\\ \\n\"", Words{"a \"q\" \\ \\n"}},
                    WordsCase{"a\\ b c", Words{"a b", "c"}}, WordsCase{"it\\'s", Words{"it's"}},
                    WordsCase{"pre\"mid dle\"post", Words{"premid dlepost"}},
                    WordsCase{"\"\" ''", Words{"", ""}}, WordsCase{"a \"\"", Words{"a", ""}},
                    WordsCase{"\"unclosed", std::nullopt}, WordsCase{"a 'unclosed", std::nullopt},
                    WordsCase{"a \"b\\\"", std::nullopt}, WordsCase{"trailing\\", std::nullopt},
                    WordsCase{"\\", std::nullopt}));

TEST(CommandWords, ManyWordsStayInOrder) {
    std::string line;
    for (int i = 0; i < 5000; ++i) line += "w" + std::to_string(i) + " ";
    const auto words = splitCommandWords(line);
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), 5000u);
    EXPECT_EQ(words->front(), "w0");
    EXPECT_EQ(words->back(), "w4999");
}

}  // namespace
}  // namespace quorel::posix
