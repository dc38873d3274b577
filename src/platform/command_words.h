#pragma once
// How a command line reads, the one set of word rules for every step that
// reads one: the program part and its folder and extension, and the launch.
// A line is read once, into a CommandReading (command_reading.h), and every
// step takes that.
//
// Words as the shell reads them: blanks (spaces and tabs) separate; '...' is
// literal; "..." groups, with '\' escaping $ ` " and '\' inside; outside
// quotes '\' takes the next character literally. An unquoted ; | & < > ( )
// ends a word and the first command; an unquoted '#' at the start of a word
// begins a comment. In the program's word a leading ~, ~/ or ~user and
// $NAME or ${NAME} are expanded from the environment as the shell expands
// them; nothing is ever run to read a line.
//
// Pure text functions: the environment comes in through ShellEnvironment.

#include <optional>
#include <string>
#include <vector>

namespace quorel {

// True when the line holds any of $ ` | & ; < > ( ) * ? [ ~ # (quoted or not),
// or an '=' in its first word (an assignment): such a line is the shell's to
// run.
bool hasShellSyntax(const std::string& commandLine);

// One piece of a word, as written.
struct WordPiece {
    enum class Kind {
        Text,                 // unquoted literal text
        QuotedText,           // literal text from quotes or an escape
        Variable,             // $NAME or ${NAME}, unquoted: `text` is the name
        QuotedVariable,       // the same inside double quotes
        CommandSubstitution,  // $(...) or `...`: would run a command
        OtherExpansion,       // ${NAME...} forms, $((...)), $1, $$ ...: `text` as written
    };
    Kind kind = Kind::Text;
    std::string text;
};

struct CommandWord {
    // The word with quotes and escapes removed and any expansion as written.
    std::string text;
    std::vector<WordPiece> pieces;
    // Where the word stands in the line: [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct CommandWords {
    std::vector<CommandWord> words;
    // How many of the words belong to the line's first command (before the
    // first unquoted ; | & < > ( ) ).
    std::size_t firstCommandWords = 0;
    // Why the line cannot be read; words are then incomplete.
    std::optional<std::string> fault;
};

// The words of a line. Faults, with their messages: a NUL byte, an unbalanced
// quote (or backtick), a trailing lone backslash.
CommandWords readCommandWords(const std::string& commandLine);

// The words' texts, or nothing when the line cannot be read. For a line
// without shell syntax these are the program's arguments.
std::optional<std::vector<std::string>> splitCommandWords(const std::string& commandLine);

// The word that names the program the line runs: the first word of its first
// command that is not an assignment (NAME=...). Nothing when there is none.
const CommandWord* programWord(const CommandWords& words);

// Where the expansions of a word come from.
class ShellEnvironment {
public:
    virtual ~ShellEnvironment() = default;
    // The user's home folder: what a bare ~ names, and where programs start.
    virtual std::string homeDirectory() = 0;
    // A variable of the launcher's environment; nothing when it is unset.
    virtual std::optional<std::string> environmentVariable(const std::string& name) = 0;
    // The home folder of the named user (~user); nothing for an unknown user.
    virtual std::optional<std::string> homeOfUser(const std::string& user) = 0;
};

struct WordExpansion {
    // The fields of the expanded word, split at blanks, tabs and newlines
    // where an unquoted variable put them, as the shell splits them.
    std::vector<std::string> fields;
    std::optional<std::string> fault;  // an expansion that is not made
};

// A word expanded as the shell would: its leading ~ and its variables. A
// command substitution, and any other expansion, is not made: fault.
WordExpansion expandWord(const CommandWord& word, ShellEnvironment& environment);

// A folder name as stored for an entry: a leading ~, ~/ or ~user and $NAME /
// ${NAME} expanded; every other character, blanks and quotes included, kept
// as it is.
std::string expandFolder(const std::string& folder, ShellEnvironment& environment);

// A path written so that the word rules read it back as exactly that one
// word: in single quotes when it holds a blank, a quote, a backslash, a
// control character or any character of the shell-syntax list (or always,
// with `always`); as it is otherwise.
std::string quotedForCommandLine(const std::string& path, bool always = false);

}  // namespace quorel
