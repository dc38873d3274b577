/*
 * Decides whether a command line must go to a shell and, for a line that need not, cuts it into
 * words in one pass from left to right. The splitter does not look for shell characters itself, so
 * hasShellSyntax has to be asked first: without that, a `$HOME` would come out as those five
 * letters.
 */
#include "platform/posix/command_words.h"

#include <string_view>

namespace quorel::posix {

bool hasShellSyntax(const std::string& commandLine) {
    constexpr std::string_view shellCharacters = "$`|&;<>()*?[~#";
    if (commandLine.find_first_of(shellCharacters) != std::string::npos) return true;
    const auto start = commandLine.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    const auto end = commandLine.find(' ', start);
    const auto equals = commandLine.find('=', start);
    // The '=' counts only before the first blank: "A=1 prog" has it at 1 and the blank at 3, so
    // true; "prog --x=1" has 8 against 4, so false.
    return equals != std::string::npos && (end == std::string::npos || equals < end);
}

std::optional<std::vector<std::string>> splitCommandWords(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a word has begun, possibly an empty quoted one
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == ' ') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quotes are read, so that "" still yields a word though nothing is
        // appended.
        inWord = true;
        if (c == '\\') {
            if (++i == commandLine.size()) return std::nullopt;
            word += commandLine[i];
        } else if (c == '\'') {
            const auto closing = commandLine.find('\'', i + 1);
            if (closing == std::string::npos) return std::nullopt;
            word.append(commandLine, i + 1, closing - i - 1);
            // Left on the closing quote; the loop's own step passes it, and text right after it
            // joins the same word.
            i = closing;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == commandLine.size()) return std::nullopt;
                const char q = commandLine[i];
                if (q == '"') break;
                // Before any other character the backslash is kept as text.
                if (q == '\\' && i + 1 < commandLine.size() &&
                    (commandLine[i + 1] == '"' || commandLine[i + 1] == '\\')) {
                    ++i;
                }
                word += commandLine[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace quorel::posix
