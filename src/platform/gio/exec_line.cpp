#include "platform/gio/exec_line.h"

#include <glib.h>

#include "platform/command_words.h"

namespace quorel::gio {

namespace {

// The field codes of the desktop entry format, all expanded by a launcher
// from the files it is given or from the entry itself; typed by hand, the
// command stands alone.
bool isFieldCode(char c) {
    return std::string_view("fFuUdDnNickvm").find(c) != std::string_view::npos;
}

// A word with its field codes dropped and "%%" made "%".
std::string withoutFieldCodes(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size()) {
            if (word[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (isFieldCode(word[i + 1])) {
                ++i;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

bool isFieldCodeWord(const std::string& word) {
    return word.size() == 2 && word[0] == '%' && isFieldCode(word[1]);
}

}  // namespace

std::optional<std::vector<std::string>> execWords(const std::string& exec) {
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr)) return std::nullopt;
    std::vector<std::string> words;
    for (gint i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // A code alone in its word stands for a list that may be empty.
        if (isFieldCodeWord(word)) continue;
        words.push_back(withoutFieldCodes(word));
    }
    g_strfreev(argv);
    return words;
}

std::optional<std::string> commandLineOfWords(const std::vector<std::string>& words) {
    if (words.empty() || words.front().empty()) return std::nullopt;
    std::string line;
    for (const std::string& word : words) {
        // A menu file holds one line per entry.
        if (word.find_first_of("\r\n") != std::string::npos) return std::nullopt;
        if (!line.empty()) line += ' ';
        line += quotedForCommandLine(word);
    }
    // The launcher must read back the very words meant.
    if (splitCommandWords(line) != words) return std::nullopt;
    return line;
}

std::optional<std::string> commandLineFromExec(const std::string& exec,
                                               const std::vector<std::string>& terminal) {
    std::optional<std::vector<std::string>> words = execWords(exec);
    if (!words || words->empty() || words->front().empty()) return std::nullopt;
    words->insert(words->begin(), terminal.begin(), terminal.end());
    return commandLineOfWords(*words);
}

}  // namespace quorel::gio
