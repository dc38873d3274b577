/*
 * Holds the text rules that reading and writing a profile line share, as functions without any
 * state. Reading trims a value and then unquotes it; appendProtectedValue is the counterpart,
 * adding quotes where those two steps would alter the value. Trimming and unquoting return views
 * into their argument, so the caller's text must outlive the result.
 */
#include "menufile/ini_text.h"

#include <charconv>

namespace quorel::ini {

namespace {

// Bytes outside A to Z, those of UTF-8 letters included, pass unchanged, whatever the locale.
constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

constexpr bool isQuote(char c) { return c == '"' || c == '\''; }

// string_view::find_first_of searches the set once per character; this is one pass.
bool hasLineBreak(std::string_view text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n') return true;
    }
    return false;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The whole of `digits` as a number in `base`, or nothing.
std::optional<long> parseAll(std::string_view digits, int base) {
    long value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
    // from_chars stops at the first character that does not fit, so "12x" leaves ptr short of end;
    // empty or out-of-range input sets ec.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool namesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view unquote(std::string_view v) {
    // The size check keeps a lone quote from counting as a pair. One pair goes at most, and mixed
    // quotes stay.
    if (v.size() >= 2 && isQuote(v.front()) && v.front() == v.back()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

std::string protectValue(std::string_view value) {
    std::string out;
    appendProtectedValue(out, value);
    return out;
}

void appendProtectedValue(std::string& out, std::string_view value) {
    if (hasLineBreak(value)) {
        // Breaks become blanks before the quoting is decided, as they may end up at the ends:
        // "a\n" turns into "a " and is stored in quotes. The second call finds no break, so it
        // goes no deeper.
        appendProtectedValue(out, oneLine(value));
        return;
    }
    // A value that already has outer quotes gets a second pair, of which reading removes just the
    // outer one.
    const bool wouldChange = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                                unquote(value).size() != value.size());
    if (wouldChange) out += '"';
    out += value;
    if (wouldChange) out += '"';
}

std::string oneLine(std::string_view text) {
    std::string out;
    appendOneLine(out, text);
    return out;
}

void appendOneLine(std::string& out, std::string_view text) {
    // Only the part appended here is changed; breaks already in `out`, such as the CRLFs of a
    // section being rendered, must survive.
    const size_t start = out.size();
    out += text;
    if (!hasLineBreak(text)) return;
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
}

std::optional<long> parseInteger(std::string_view v) {
    if (v.empty()) return std::nullopt;
    std::string_view hex;
    // A bare "0x" or "$" is too short for the hex form, falls through to the decimal parse and
    // gives nothing.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        hex = v.substr(2);
    } else if (v.size() > 1 && v[0] == '$') {
        hex = v.substr(1);
    }
    if (!hex.empty()) {
        // from_chars would take a sign here; the hex form has none.
        if (!isHexDigit(hex.front())) return std::nullopt;
        return parseAll(hex, 16);
    }
    // from_chars accepts a minus but no plus, so the plus is removed here; requiring a digit next
    // rejects "+-5".
    if (v.front() == '+') {
        v.remove_prefix(1);
        if (v.empty() || !isDecimalDigit(v.front())) return std::nullopt;
    }
    return parseAll(v, 10);
}

}  // namespace quorel::ini
