/*
 * Splits a command line into words by shell-like rules and works out which program it names. A
 * reader scans the line once, keeping for each word its plain text and the pieces it was built
 * from, since quoted and unquoted parts expand differently. Programs are then found in two steps:
 * one function picks the first word that is no assignment, another turns its pieces into fields
 * with values from the ShellEnvironment. Command substitutions are recognised but refused there,
 * not run. Errors travel as a fault in the result, to be checked before the words or fields are
 * used.
 */
#include "platform/command_words.h"

#include <cstring>
#include <string_view>

namespace quorel {

namespace {

constexpr const char* kNulByte = "The command line holds a NUL byte";
constexpr const char* kUnbalancedQuote = "The command line has an unbalanced quote";
constexpr const char* kTrailingBackslash = "The command line ends in a lone backslash";
constexpr const char* kUnbalancedBrace = "The command line has an unbalanced brace";
constexpr const char* kUnbalancedParenthesis = "The command line has an unbalanced parenthesis";
// This fault and the next come from expandWord, those above from the reader: a line can split into
// words without error and still have a program word that cannot be worked out without a shell.
constexpr const char* kRunsACommand = "The program part of the command line would run a command";
constexpr const char* kUnreadableExpansion =
    "The program part of the command line holds an expansion that cannot be read";

// What separates words, as for the shell: a space or a tab.
constexpr const char* kBlanks = " \t";
bool isBlank(char c) { return c == ' ' || c == '\t'; }
// strchr also finds the terminator of its string, so NUL has to be excluded by hand.
bool isOperator(char c) { return std::strchr(";|&<>()", c) != nullptr && c != '\0'; }
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameCharacter(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isSpecialParameter(char c) { return (c >= '0' && c <= '9') || std::strchr("@*#?$!-", c); }

bool isName(std::string_view text) {
    if (text.empty() || !isNameStart(text.front())) return false;
    for (const char c : text)
        if (!isNameCharacter(c)) return false;
    return true;
}

// Reads one line into words, keeping for each word its pieces.
class WordReader {
public:
    // Only a reference to the line is kept, so the string must outlive the reader. A reader serves
    // one read(), which moves its result out.
    explicit WordReader(const std::string& line) : line_(line) {}

    CommandWords read() {
        // Refused before the scan: the strchr tests further down would take a NUL for a match with
        // their string's terminator.
        if (line_.find('\0') != std::string::npos) return fail(kNulByte);
        const std::size_t n = line_.size();
        // Each step leaves i on the last character it took, and ++i moves past it. A fault returns
        // the line's length instead, which ends the loop.
        for (std::size_t i = 0; i < n && !out_.fault; ++i) {
            const char c = line_[i];
            if (isBlank(c)) {
                // Does nothing between words, so a run of blanks yields no empty words.
                finishWord(i);
            } else if (isOperator(c)) {
                finishWord(i);
                // Redirections count as operators too: in "ls > out" the first command has one
                // word, and "out" is still listed among the words.
                endFirstCommand();
            } else if (c == '#' && !inWord_) {
                // Only at a word's start: "a#b" stays one word.
                break;  // a comment to the end of the line
            } else {
                startWord(i);
                i = readCharacter(i);
            }
        }
        if (out_.fault) return std::move(out_);
        // The last word has no blank or operator after it to finish it, and it must be in the list
        // before endFirstCommand counts.
        finishWord(n);
        endFirstCommand();
        return std::move(out_);
    }

private:
    CommandWords fail(const char* why) {
        // Words finished before a fault stay in the result, so the fault has to be looked at
        // first, as splitCommandWords does.
        out_.fault = why;
        return std::move(out_);
    }
    // Sets the fault; the returned position ends the scan.
    std::size_t stop(const char* why) {
        out_.fault = why;
        return line_.size();
    }

    void startWord(std::size_t at) {
        if (inWord_) return;
        inWord_ = true;
        word_ = CommandWord{};
        word_.begin = at;
    }
    void finishWord(std::size_t at) {
        if (!inWord_) return;
        word_.end = at;
        out_.words.push_back(std::move(word_));
        inWord_ = false;
    }
    // Fixes the count at the first operator or at the line's end; later calls change nothing. "a
    // b; c" gives 2, and a line that begins with an operator gives 0, hence no program word.
    void endFirstCommand() {
        if (firstCommandEnded_) return;
        out_.firstCommandWords = out_.words.size();
        firstCommandEnded_ = true;
    }

    // Neighbouring literals of one kind merge, so characters added one by one form a single piece.
    // The word a"b"c has the text abc and three pieces: Text a, QuotedText b, Text c.
    void add(WordPiece::Kind kind, std::string_view text) {
        word_.text += text;
        const bool literal = kind == WordPiece::Kind::Text || kind == WordPiece::Kind::QuotedText;
        if (literal && !word_.pieces.empty() && word_.pieces.back().kind == kind) {
            word_.pieces.back().text += text;
        } else {
            word_.pieces.push_back({kind, std::string(text)});
        }
    }
    // The word's text gets the expansion as written, while the piece gets what expandWord needs:
    // for ${HOME} the text is "${HOME}" and the piece is "HOME".
    void addExpansion(WordPiece::Kind kind, std::string_view asWritten, std::string piece) {
        word_.text += asWritten;
        word_.pieces.push_back({kind, std::move(piece)});
    }

    // Reads the character at i and whatever it opens; returns the position
    // of the last character it took.
    std::size_t readCharacter(std::size_t i) {
        using Kind = WordPiece::Kind;
        switch (line_[i]) {
            case '\\':
                if (i + 1 == line_.size()) return stop(kTrailingBackslash);
                add(Kind::QuotedText, std::string_view(&line_[i + 1], 1));
                return i + 1;
            case '\'': {
                const auto closing = line_.find('\'', i + 1);
                if (closing == std::string::npos) return stop(kUnbalancedQuote);
                // Nothing is special between single quotes, a backslash included, so the next
                // single quote always closes.
                add(Kind::QuotedText, std::string_view(line_).substr(i + 1, closing - i - 1));
                return closing;
            }
            case '"':
                return readDoubleQuoted(i);
            case '$':
                return readDollar(i, false);
            case '`':
                return readBacktick(i);
            default:
                add(Kind::Text, std::string_view(&line_[i], 1));
                return i;
        }
    }

    std::size_t readDoubleQuoted(std::size_t open) {
        using Kind = WordPiece::Kind;
        // This empty piece makes expandWord yield one empty field for ""; a word without pieces
        // would yield none.
        add(Kind::QuotedText, "");  // "" is a word of its own
        for (std::size_t i = open + 1; i < line_.size() && !out_.fault; ++i) {
            const char c = line_[i];
            if (c == '"') return i;
            // Before any other character the backslash is kept: "a\n" in double quotes holds a, a
            // backslash and n.
            if (c == '\\' && i + 1 < line_.size() && std::strchr("$`\"\\", line_[i + 1])) {
                add(Kind::QuotedText, std::string_view(&line_[++i], 1));
            } else if (c == '$') {
                i = readDollar(i, true);
            } else if (c == '`') {
                i = readBacktick(i);
            } else {
                add(Kind::QuotedText, std::string_view(&line_[i], 1));
            }
        }
        // An expansion inside the quotes has already set its own fault; stop() would replace it
        // with the one for the quote.
        if (out_.fault) return line_.size();
        return stop(kUnbalancedQuote);
    }

    // Reads what the '$' at `at` opens and returns the position of its last character. `quoted`
    // decides whether a variable's value may later be split at blanks.
    std::size_t readDollar(std::size_t at, bool quoted) {
        using Kind = WordPiece::Kind;
        const std::size_t next = at + 1;
        const std::string_view line(line_);
        // At the line's end a blank stands in, which matches none of the cases below, so the '$'
        // is kept as text.
        const char c = next < line.size() ? line[next] : ' ';
        if (isNameStart(c)) {
            std::size_t end = next;
            while (end < line.size() && isNameCharacter(line[end])) ++end;
            addExpansion(quoted ? Kind::QuotedVariable : Kind::Variable, line.substr(at, end - at),
                         std::string(line.substr(next, end - next)));
            return end - 1;
        }
        if (c == '{') {
            const auto closing = line.find('}', next);
            if (closing == std::string::npos) return stop(kUnbalancedBrace);
            const std::string_view inside = line.substr(next + 1, closing - next - 1);
            const std::string_view written = line.substr(at, closing + 1 - at);
            // Only a plain name is a variable here. ${HOME:-/tmp} becomes an OtherExpansion, which
            // expandWord refuses.
            if (isName(inside)) {
                addExpansion(quoted ? Kind::QuotedVariable : Kind::Variable, written,
                             std::string(inside));
            } else {
                addExpansion(Kind::OtherExpansion, written, std::string(written));
            }
            return closing;
        }
        if (c == '(') {
            const std::size_t closing = matchingParenthesis(next);
            if (closing == std::string::npos) return stop(kUnbalancedParenthesis);
            const std::string_view written = line.substr(at, closing + 1 - at);
            // $((1+2)) is arithmetic and $(ls) a command; they differ only in the second
            // parenthesis, and each gets its own fault in expandWord.
            const bool arithmetic = next + 1 < line.size() && line[next + 1] == '(';
            addExpansion(arithmetic ? Kind::OtherExpansion : Kind::CommandSubstitution, written,
                         std::string(written));
            return closing;
        }
        if (isSpecialParameter(c)) {
            // One character only, as in the shell: "$10" is $1 followed by the text 0.
            addExpansion(Kind::OtherExpansion, line.substr(at, 2), std::string(line.substr(at, 2)));
            return next;
        }
        add(quoted ? Kind::QuotedText : Kind::Text, "$");  // a '$' that opens nothing
        return at;
    }

    // The ')' that closes the '(' at `open`, quotes inside skipped; npos when none.
    std::size_t matchingParenthesis(std::size_t open) const {
        int depth = 0;
        for (std::size_t i = open; i < line_.size(); ++i) {
            const char c = line_[i];
            // Skips the escaped character, so that an escaped parenthesis does not change the
            // depth.
            if (c == '\\') {
                ++i;
            } else if (c == '\'' || c == '"') {
                const auto closing = line_.find(c, i + 1);
                if (closing == std::string::npos) return std::string::npos;
                i = closing;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return i;
            }
        }
        return std::string::npos;
    }

    // Used inside and outside double quotes alike. The command is stored as written, and a
    // backslash keeps the next backtick from closing it.
    std::size_t readBacktick(std::size_t open) {
        for (std::size_t i = open + 1; i < line_.size(); ++i) {
            if (line_[i] == '\\') {
                ++i;
            } else if (line_[i] == '`') {
                const std::string_view written = std::string_view(line_).substr(open, i + 1 - open);
                addExpansion(WordPiece::Kind::CommandSubstitution, written, std::string(written));
                return i;
            }
        }
        return stop(kUnbalancedQuote);
    }

    const std::string& line_;
    CommandWords out_;
    CommandWord word_;
    // word_ holds a word under construction only while this is set.
    bool inWord_ = false;
    bool firstCommandEnded_ = false;
};

// The name and the '=' must both lie in the unquoted first piece: A="x y" is an assignment, "A"=1
// and A$b=1 are not.
bool isAssignment(const CommandWord& word) {
    if (word.pieces.empty() || word.pieces.front().kind != WordPiece::Kind::Text) return false;
    const std::string& text = word.pieces.front().text;
    const auto equals = text.find('=');
    return equals != std::string::npos && isName(std::string_view(text).substr(0, equals));
}

// The expansion of a tilde prefix ("~" or "~user", without the '/'); nothing
// when it names no one, so that it stays as written.
std::optional<std::string> tildeExpansion(const std::string& prefix,
                                          ShellEnvironment& environment) {
    // Callers pass a prefix that begins with '~', so the user name starts at 1; it is empty for
    // "~" alone.
    const std::string user = prefix.substr(1);
    if (user.empty()) return environment.homeDirectory();
    return environment.homeOfUser(user);
}

}  // namespace

// Quotes are not considered, so 'a*b' in quotes also counts as shell syntax.
bool hasShellSyntax(const std::string& commandLine) {
    constexpr std::string_view shellCharacters = "$`|&;<>()*?[~#";
    if (commandLine.find_first_of(shellCharacters) != std::string::npos) return true;
    const auto start = commandLine.find_first_not_of(kBlanks);
    if (start == std::string::npos) return false;
    const auto end = commandLine.find_first_of(kBlanks, start);
    const auto equals = commandLine.find('=', start);
    // An '=' matters only within the first word: "A=1 make" needs the shell, "make A=1" does not.
    return equals != std::string::npos && (end == std::string::npos || equals < end);
}

CommandWords readCommandWords(const std::string& commandLine) {
    return WordReader(commandLine).read();
}

// Expansions stay as written: $HOME/x gives the word "$HOME/x". An empty line gives an empty list,
// a fault gives nothing.
std::optional<std::vector<std::string>> splitCommandWords(const std::string& commandLine) {
    const CommandWords read = readCommandWords(commandLine);
    if (read.fault) return std::nullopt;
    std::vector<std::string> words;
    words.reserve(read.words.size());
    for (const CommandWord& word : read.words) words.push_back(word.text);
    return words;
}

// Returns a pointer into `words`, which must outlive it. "A=1 make -j" yields make; a line of
// assignments alone yields null.
const CommandWord* programWord(const CommandWords& words) {
    for (std::size_t i = 0; i < words.firstCommandWords && i < words.words.size(); ++i) {
        if (!isAssignment(words.words[i])) return &words.words[i];
    }
    return nullptr;
}

// Only unquoted variables split. With B set to "/opt/my app", $B/x gives the fields "/opt/my" and
// "app/x", while "$B"/x gives the single field "/opt/my app/x". On a fault, fields completed
// earlier may remain in the result.
WordExpansion expandWord(const CommandWord& word, ShellEnvironment& environment) {
    using Kind = WordPiece::Kind;
    WordExpansion result;
    std::string field;
    bool started = false;  // the field has begun, maybe empty ("")
    auto append = [&](std::string_view text) {
        field += text;
        started = true;
    };
    auto appendSplit = [&](std::string_view text) {
        for (const char c : text) {
            if (c == ' ' || c == '\t' || c == '\n') {
                // Without a begun field nothing is pushed, so leading or repeated blanks in a
                // value make no empty fields.
                if (started) result.fields.push_back(std::move(field));
                // The clear() that follows is needed because a moved-from string has no specified
                // content.
                field.clear();
                started = false;
            } else {
                field += c;
                started = true;
            }
        }
    };

    std::size_t first = 0;
    const std::vector<WordPiece>& pieces = word.pieces;
    // A tilde prefix: unquoted, from the word's start up to its first '/'.
    if (!pieces.empty() && pieces[0].kind == Kind::Text && pieces[0].text.front() == '~') {
        const std::string& text = pieces[0].text;
        const auto slash = text.find('/');
        // Without a slash in this piece the prefix runs on into the next one, so ~"user"/x stays
        // as written.
        if (slash != std::string::npos || pieces.size() == 1) {
            const std::string prefix = text.substr(0, slash);
            // Added through append, not appendSplit: blanks in a home directory's path do not
            // split the field.
            append(tildeExpansion(prefix, environment).value_or(prefix));
            append(std::string_view(text).substr(prefix.size()));
            first = 1;
        }
    }
    for (std::size_t i = first; i < pieces.size(); ++i) {
        const WordPiece& piece = pieces[i];
        switch (piece.kind) {
            case Kind::Text:
            case Kind::QuotedText:
                append(piece.text);
                break;
            case Kind::Variable:
                // An unset variable adds nothing and begins no field, so a word made of it alone
                // yields no fields; the quoted form below yields an empty one.
                appendSplit(environment.environmentVariable(piece.text).value_or(""));
                break;
            case Kind::QuotedVariable:
                append(environment.environmentVariable(piece.text).value_or(""));
                break;
            case Kind::CommandSubstitution:
                result.fault = kRunsACommand;
                return result;
            case Kind::OtherExpansion:
                result.fault = kUnreadableExpansion;
                return result;
        }
    }
    if (started) result.fields.push_back(std::move(field));
    return result;
}

// Unlike expandWord, gives one string: quotes and backslashes are ordinary characters, blanks do
// not split, and values put in are not scanned again.
std::string expandFolder(const std::string& folder, ShellEnvironment& environment) {
    std::string result;
    std::size_t i = 0;
    if (!folder.empty() && folder.front() == '~') {
        const std::string prefix = folder.substr(0, folder.find('/'));
        result = tildeExpansion(prefix, environment).value_or(prefix);
        i = prefix.size();
    }
    while (i < folder.size()) {
        const char c = folder[i];
        std::string name;
        std::size_t next = i + 1;
        if (c == '$' && next < folder.size() && isNameStart(folder[next])) {
            std::size_t end = next;
            while (end < folder.size() && isNameCharacter(folder[end])) ++end;
            name = folder.substr(next, end - next);
            next = end;
        } else if (c == '$' && next < folder.size() && folder[next] == '{') {
            const auto closing = folder.find('}', next);
            if (closing != std::string::npos &&
                isName(std::string_view(folder).substr(next + 1, closing - next - 1))) {
                name = folder.substr(next + 1, closing - next - 1);
                next = closing + 1;
            }
        }
        // No name was read, so just this character is copied; a '$' before anything but a name or
        // a closed ${name} stays.
        if (name.empty()) {
            result += c;
            ++i;
        } else {
            result += environment.environmentVariable(name).value_or("");
            i = next;
        }
    }
    return result;
}

// Makes the path a single word that the reader gives back unchanged. An empty path becomes '',
// since without quotes it would be no word at all.
std::string quotedForCommandLine(const std::string& path, bool always) {
    constexpr std::string_view readSpecially = " '\"\\$`|&;<>()*?[~#=";
    bool quote = always || path.empty();
    for (const char c : path) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; the cast keeps UTF-8 names from being quoted for that.
        const auto byte = static_cast<unsigned char>(c);
        if (readSpecially.find(c) != std::string_view::npos || byte < 0x20 || byte == 0x7f) {
            quote = true;
        }
    }
    if (!quote) return path;
    std::string quoted = "'";
    for (const char c : path) {
        // A single quote cannot stand inside single quotes, so they close, an escaped quote
        // follows and they reopen: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace quorel
