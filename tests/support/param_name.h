#pragma once
// Names for the rows of a table test, made from the row's rule, so that a
// failing row names what it checks: "CRLF ends a line" runs as
// .../CRLF_ends_a_line.
//
//   INSTANTIATE_TEST_SUITE_P(Rules, ProfileRead, ::testing::Values(...),
//                            [](const auto& row) { return paramName(row.param.rule); });

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace quorel::test {

// The name of a character that is not a letter or digit.
inline std::string spelledOut(char c) {
    static constexpr std::pair<char, const char*> kNames[] = {
        {' ', "blank"}, {'\t', "tab"},  {'_', "underscore"}, {'=', "eq"},         {'$', "dollar"},
        {'-', "minus"}, {'+', "plus"},  {'.', "dot"},        {';', "semicolon"},  {'#', "hash"},
        {'[', "open"},  {']', "close"}, {'"', "quote"},      {'\'', "apostrophe"}};
    for (const auto& [character, name] : kNames)
        if (character == c) return name;
    return "x" + std::to_string(static_cast<unsigned char>(c));
}

// Letters and digits stay. In prose a run of blanks and of the punctuation
// of a sentence (, : ( ) ! ? ' -) becomes one '_'; any other character is
// spelled out ("=" as "eq", "$" as "dollar"), so that rules that differ only
// in such a character still get names of their own. With spellBlanks (for
// a row that is a line of a file, not a sentence) every character but a
// letter or digit is spelled out, blanks as "blank".
inline std::string paramName(std::string_view rule, bool spellBlanks = false) {
    const std::string_view prose = " \t,:()!?'-";
    std::string name;
    const auto word = [&name](std::string_view w) {
        if (!name.empty() && name.back() != '_') name += '_';
        name += w;
        name += '_';
    };
    for (const char c : rule) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            name += c;
        } else if (!spellBlanks && prose.find(c) != std::string_view::npos) {
            if (!name.empty() && name.back() != '_') name += '_';
        } else {
            word(spelledOut(c));
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

}  // namespace quorel::test
