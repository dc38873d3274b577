/*
 * Checks how command lines are split into words, how the program word is found and how a path is
 * quoted so that it reads back unchanged. Tables give the expected reading, and where a line can
 * be run without side effects /bin/sh is asked for its reading too. Two further tests generate
 * input from fixed seeds: one quotes random paths and reads them back, the other feeds random
 * bytes to the reader. Lines holding shell syntax must not reach the shell through the word table,
 * since the shell would carry them out.
 */
#include "platform/command_words.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include "support/param_name.h"

namespace quorel {
namespace {

// What /bin/sh writes running the script.
std::string shellOutput(const std::string& script) {
    // out[0] is the end to read from, out[1] the end the child writes to.
    int out[2];
    if (::pipe(out) != 0) return "<no pipe>";
    const pid_t child = ::fork();
    // In the child, standard output becomes the pipe before the shell starts. If the shell cannot
    // be started, _exit ends the child at once; returning would run the remaining tests a second
    // time in the copied process.
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // Reads until the pipe ends, and only then waits for the child: a child with more output than
    // the pipe holds would block and never exit. The end is seen only because the parent has
    // closed its own writing end above.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    // The exit status is dropped, so a script that fails shows itself only by its output.
    return text;
}

struct SyntaxCase {
    std::string line;
    bool shell;
};

void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ShellSyntax : public testing::TestWithParam<SyntaxCase> {};

// True means that the line needs a shell, false that splitting it into words is enough.
TEST_P(ShellSyntax, DecidesWhoReadsTheLine) {
    EXPECT_EQ(hasShellSyntax(GetParam().line), GetParam().shell) << GetParam().line;
}

// An equals sign counts only in the first word, where it makes an assignment: "X=1\tprog" is shell
// syntax, "prog a=b" is not. Quotes and escaped blanks alone need no shell, but a dollar sign does
// even inside double quotes.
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
        SyntaxCase{"prog # note", true}, SyntaxCase{"echo \"$x\"", true},
        // a tab ends the first word as a space does
        SyntaxCase{"prog\ta=b", false}, SyntaxCase{"\tX=1 prog", true},
        SyntaxCase{"X=1\tprog", true}, SyntaxCase{"\t", false}),
    [](const auto& row) { return test::paramName(row.param.line, true); });

// No value means that the line cannot be read, for example because of an open quote; an empty list
// means that it was read and holds no words.
struct WordsCase {
    std::string line;
    std::optional<std::vector<std::string>> words;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class CommandWords : public testing::TestWithParam<WordsCase> {};

// The words /bin/sh reads in a line without shell syntax, each in brackets.
std::string shellWords(const std::string& line) {
    // The line is pasted in unquoted so that the shell splits it into the arguments of f. The
    // brackets make empty words and inner blanks visible: two empty words print as [][]. Whatever
    // the line contains is run, so callers must first rule out shell syntax.
    return shellOutput("f() { for w do printf '[%s]' \"$w\"; done; }; f " + line);
}

TEST_P(CommandWords, SplitLikeTheShell) {
    const WordsCase& c = GetParam();
    // Compares the optionals themselves, so a refused line and a line without words are not taken
    // for each other.
    EXPECT_EQ(splitCommandWords(c.line), c.words) << testing::PrintToString(c.line);
    // The shell reads the same words (a line with shell syntax would run it).
    if (!c.words || hasShellSyntax(c.line)) return;
    // The expected words in the form shellWords prints: "  a   b  " gives [a][b], and a line
    // without words gives the empty string.
    std::string bracketed;
    for (const std::string& word : *c.words) bracketed += "[" + word + "]";
    EXPECT_EQ(shellWords(c.line), bracketed) << testing::PrintToString(c.line);
}

using Words = std::vector<std::string>;

// Unquoted operators separate words and disappear: "a;b c|d" gives four words, while a quoted or
// escaped semicolon is a word of its own. A # starts a note only at the beginning of a word, so
// "a#b" is one word, and the open quote in "a #b 'c" does no harm. $(a b) stays one word,
// unexpanded. Inside double quotes the backslash goes only before the characters it can escape
// there; before n it stays.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandWords,
    testing::Values(
        WordsCase{"xdg-open QUOREL.INI", Words{"xdg-open", "QUOREL.INI"}},
        WordsCase{"  a   b  ", Words{"a", "b"}}, WordsCase{"", Words{}}, WordsCase{"   ", Words{}},
        // a tab separates as a space does; quoted or escaped it is text
        WordsCase{"a\tb", Words{"a", "b"}}, WordsCase{"xterm\t-e top", Words{"xterm", "-e", "top"}},
        WordsCase{"\t a\t\tb \t", Words{"a", "b"}}, WordsCase{"\t", Words{}},
        WordsCase{"prog\ta=b", Words{"prog", "a=b"}},
        WordsCase{"'a\tb'\t\"c\td\"\te\\\tf", Words{"a\tb", "c\td", "e\tf"}},
        WordsCase{"a\t#b", Words{"a"}},
        WordsCase{"\"/opt/my dir/prog\" x", Words{"/opt/my dir/prog", "x"}},
        WordsCase{"'it''s' x", Words{"its", "x"}}, WordsCase{"'a \\ \"b'", Words{"a \\ \"b"}},
        WordsCase{"\"a \\\"q\\\" \\\\ \\n\"", Words{"a \"q\" \\ \\n"}},
        WordsCase{"a\\ b c", Words{"a b", "c"}}, WordsCase{"it\\'s", Words{"it's"}},
        WordsCase{"pre\"mid dle\"post", Words{"premid dlepost"}},
        WordsCase{"\"\\$HOME \\`x\\`\"", Words{"$HOME `x`"}},
        WordsCase{"a;b c|d", Words{"a", "b", "c", "d"}},
        WordsCase{"a ';' \\; \";\"", Words{"a", ";", ";", ";"}}, WordsCase{"a #b 'c", Words{"a"}},
        WordsCase{"a#b", Words{"a#b"}}, WordsCase{"echo $(a b) z", Words{"echo", "$(a b)", "z"}},
        WordsCase{"\"\" ''", Words{"", ""}}, WordsCase{"a \"\"", Words{"a", ""}},
        WordsCase{"\"unclosed", std::nullopt}, WordsCase{"a 'unclosed", std::nullopt},
        WordsCase{"a \"b\\\"", std::nullopt}, WordsCase{"trailing\\", std::nullopt},
        WordsCase{"\\", std::nullopt}),
    [](const auto& row) { return test::paramName(row.param.line, true); });

TEST(CommandWords, ManyWordsStayInOrder) {
    std::string line;
    for (int i = 0; i < 5000; ++i) line += "w" + std::to_string(i) + " ";
    const auto words = splitCommandWords(line);
    ASSERT_TRUE(words);
    // The line ends in a blank, which must not add an empty last word. The size is asserted first
    // because front and back need a list that is not empty.
    ASSERT_EQ(words->size(), 5000u);
    EXPECT_EQ(words->front(), "w0");
    EXPECT_EQ(words->back(), "w4999");
}

struct ProgramCase {
    std::string line;
    std::optional<std::string> program;  // the word as written; nothing when there is none
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ProgramWord : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramWord, IsTheFirstCommandsFirstWordThatIsNoAssignment) {
    const std::string& line = GetParam().line;
    // The qualified name is needed: the test fixture CommandWords in this unnamed namespace hides
    // the type of the same name.
    const quorel::CommandWords words = readCommandWords(line);
    ASSERT_FALSE(words.fault) << *words.fault;
    const CommandWord* program = programWord(words);
    // Stops the test unless both sides agree on whether there is a program, so the expected value
    // below can be dereferenced.
    ASSERT_EQ(program != nullptr, GetParam().program.has_value());
    if (program) {
        // begin and end are offsets into the line, end being one past the word, and the quotes are
        // included: in "  'my prog' a" they are 2 and 11, which cuts out nine characters.
        EXPECT_EQ(line.substr(program->begin, program->end - program->begin), *GetParam().program);
    }
}

// Only the first command counts, so "A=1; prog" has no program. A word is an assignment only if an
// unquoted, valid name stands before the equals sign: "A"=1 with its quotes and 1A=2, which starts
// with a digit, are therefore programs.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramWord,
    testing::Values(ProgramCase{"prog a b", "prog"}, ProgramCase{"  'my prog' a", "'my prog'"},
                    ProgramCase{"A=1 B=\"2 3\" ~/x y", "~/x"}, ProgramCase{"A=1", std::nullopt},
                    ProgramCase{"A=1; prog", std::nullopt}, ProgramCase{"prog;x", "prog"},
                    ProgramCase{"(prog)", std::nullopt}, ProgramCase{"\"A\"=1 x", "\"A\"=1"},
                    ProgramCase{"1A=2 x", "1A=2"}, ProgramCase{"", std::nullopt},
                    ProgramCase{"# all a note", std::nullopt}, ProgramCase{"$HOME/a|b", "$HOME/a"},
                    ProgramCase{"\tprog\ta", "prog"}, ProgramCase{"A=1\tB=2\tprog x", "prog"}),
    [](const auto& row) { return test::paramName(row.param.line, true); });

// Names for the picker's property: any bytes but NUL and '/', with the
// characters the shell reads specially much more often than chance would
// give them.
std::string generatedName(std::mt19937& random) {
    static const std::string special = " '\"\\$`|&;<>()*?[]{}~#=!\t\n%^-";
    // Byte values start at 1 to keep NUL out, and the length starts at 1 so that no name is empty.
    std::uniform_int_distribution<int> length(1, 12), kind(0, 3), anyByte(1, 255),
        pick(0, static_cast<int>(special.size()) - 1);
    std::string name;
    for (int n = length(random); n > 0; --n) {
        // One draw in four takes a special character, one in four any byte, and the other two a
        // lower-case letter.
        const int k = kind(random);
        char c = k == 0 ? special[static_cast<std::size_t>(pick(random))]
                        : static_cast<char>(k == 1 ? anyByte(random) : 'a' + anyByte(random) % 26);
        // A slash would split the name into two path levels.
        if (c == '/') c = '_';
        name += c;
    }
    return name;
}

// What /bin/sh makes of the line as one word after `printf %s`.
std::string shellReads(const std::string& storedWord) {
    // printf repeats %s for each argument without a separator, so a path wrongly split at a blank
    // loses that blank: "a b" would come back as "ab" and fail the comparison.
    return shellOutput("printf %s " + storedWord);
}

// Counts every lookup and answers with text of its own, so an expansion that should not happen
// shows both in the count and in the result.
class NoEnvironment : public ShellEnvironment {
public:
    std::string homeDirectory() override {
        ++lookups;
        return "/home/u";
    }
    std::optional<std::string> environmentVariable(const std::string&) override {
        ++lookups;
        return "EXPANDED";
    }
    std::optional<std::string> homeOfUser(const std::string&) override {
        ++lookups;
        return "/home/other";
    }
    int lookups = 0;
};

// Each random path is quoted and must come back unchanged in three ways: as the text of the single
// word read, as the single field after expansion, and, for a sample, from /bin/sh.
TEST(PickedProgram, ReadsBackAsExactlyThatPathByTheWordRulesAndTheShell) {
    std::mt19937 random(20261216);
    for (int sample = 0; sample < 3000; ++sample) {
        std::string path;
        // Gives one to four levels in turn.
        for (int depth = 1 + sample % 4; depth > 0; --depth) path += "/" + generatedName(random);
        const std::string stored = quotedForCommandLine(path);

        const quorel::CommandWords words = readCommandWords(stored);
        ASSERT_FALSE(words.fault) << *words.fault << " for " << testing::PrintToString(stored);
        ASSERT_EQ(words.words.size(), 1u) << testing::PrintToString(stored);
        EXPECT_EQ(words.words[0].text, path) << testing::PrintToString(stored);
        const CommandWord* program = programWord(words);
        ASSERT_NE(program, nullptr);
        NoEnvironment environment;
        const WordExpansion expanded = expandWord(*program, environment);
        EXPECT_EQ(expanded.fields, std::vector<std::string>{path})
            << testing::PrintToString(stored);
        // The quoting must keep a tilde or dollar sign in the path from being looked up at all,
        // even if the text happened to come out right.
        EXPECT_EQ(environment.lookups, 0) << "expanded " << testing::PrintToString(stored);
        // A path the rules would not read specially stays as it is.
        if (stored == path) {
            // Staying unquoted is right only for a path without shell syntax.
            EXPECT_FALSE(hasShellSyntax(path)) << testing::PrintToString(path);
        }
        // Starting a shell is slow, so only every fifteenth path, 200 of the 3000, is checked this
        // way.
        if (sample % 15 == 0) {
            EXPECT_EQ(shellReads(stored), path) << testing::PrintToString(stored);
        }
    }
}

TEST(PickedProgram, PlainPathsStayAsTheyAre) {
    for (const std::string path :
         {"/usr/bin/gimp", "/opt/app-1.2/run_it", "/home/u/bin/x+y,z:w@v%", "/home/u/Bücher/ç"}) {
        EXPECT_EQ(quotedForCommandLine(path), path);
    }
    EXPECT_EQ(quotedForCommandLine("/tmp/x;touch INJECTED;/run"), "'/tmp/x;touch INJECTED;/run'");
    EXPECT_EQ(quotedForCommandLine("/opt/App (x86)/run"), "'/opt/App (x86)/run'");
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // is added and the quoting is opened again.
    EXPECT_EQ(quotedForCommandLine("/a/it's"), "'/a/it'\\''s'");
}

// Lines of any bytes: never a crash, and a line that reads is read the same
// way again from its words written back.
TEST(CommandWords, LinesOfAnyBytesAreReadOrRefusedWithAReason) {
    std::mt19937 random(1216);
    std::uniform_int_distribution<int> length(0, 40), anyByte(0, 255), kind(0, 2);
    static const std::string special = " '\"\\$`{}()|;&<>#~=";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(special.size()) - 1);
    for (int sample = 0; sample < 20000; ++sample) {
        std::string line;
        for (int n = length(random); n > 0; --n) {
            // About one character in three is any byte, NUL included; the rest are characters with
            // a meaning to the shell, so that quotes, braces and substitutions often meet
            // unfinished.
            line += kind(random) == 0 ? static_cast<char>(anyByte(random))
                                      : special[static_cast<std::size_t>(pick(random))];
        }
        const quorel::CommandWords words = readCommandWords(line);
        if (words.fault) {
            EXPECT_FALSE(words.fault->empty());
            continue;
        }
        // Guards the count of words in the first command, which can be at most all of them.
        ASSERT_LE(words.firstCommandWords, words.words.size());
        std::string rewritten;
        for (const CommandWord& word : words.words) {
            ASSERT_LE(word.begin, word.end);
            ASSERT_LE(word.end, line.size());
            // Each word's text is quoted afresh and followed by a blank. An empty word has to
            // survive this too, or the word counts below would differ.
            rewritten += quotedForCommandLine(word.text, true) + " ";
        }
        const auto again = splitCommandWords(rewritten);
        ASSERT_TRUE(again) << testing::PrintToString(line);
        // Asserted before the loop, which uses one index for both lists.
        ASSERT_EQ(again->size(), words.words.size()) << testing::PrintToString(line);
        for (std::size_t i = 0; i < again->size(); ++i) EXPECT_EQ((*again)[i], words.words[i].text);
        NoEnvironment environment;
        // The result is dropped on purpose: expansion only has to come through whatever word it is
        // given.
        if (const CommandWord* program = programWord(words))
            (void)expandWord(*program, environment);
    }
}

}  // namespace
}  // namespace quorel
