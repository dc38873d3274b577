#pragma once
// Small text rules of the profile format: blanks, names compared without
// regard to case, quotes around values, the integer kind.

#include <optional>
#include <string>
#include <string_view>

namespace quorel::ini {

// A blank is a space or a tab.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text);

// Equal but for the case of the letters a to z; no copies made.
bool namesEqual(std::string_view a, std::string_view b);

// A trimmed value loses one pair of equal outer quotes (" or ').
std::string_view unquote(std::string_view trimmedValue);

// The value as it must stand after "=" to read back exactly as given:
// wrapped in double quotes when reading would otherwise trim or unquote it.
std::string protectValue(std::string_view value);
// The same, appended to `out`, line breaks made blanks as by oneLine.
void appendProtectedValue(std::string& out, std::string_view value);

// A name or value cannot hold a line break in a line-based file; each CR or
// LF becomes a blank, so a write can never add lines of its own.
std::string oneLine(std::string_view text);
void appendOneLine(std::string& out, std::string_view text);

// Decimal with an optional sign, or hexadecimal after 0x, 0X or $; nothing
// for anything else (empty, malformed, out of range).
std::optional<long> parseInteger(std::string_view trimmedValue);

}  // namespace quorel::ini
