#pragma once
// Files as a test sees them: whole bytes, the names in a folder, and the
// lines of one section of a profile.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorel::test {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file's bytes (creating it).
void writeFile(const std::string& path, const std::string& bytes);
// True for any kind of entry, a dangling link included.
bool exists(const std::string& path);

// The names in a folder, "." and ".." left out, sorted; empty when it cannot be read.
std::vector<std::string> entriesOf(const std::string& dir);

// The non-empty lines of a section, as the file holds them (CR LF dropped),
// from every header that names it exactly; nothing when no header does.
std::optional<std::vector<std::string>> sectionLines(const std::string& bytes,
                                                     const std::string& section);

// The key = value lines of a section, split at the first '=', in file order;
// lines without '=' left out.
std::vector<std::pair<std::string, std::string>> sectionEntries(const std::string& bytes,
                                                                const std::string& section);

}  // namespace quorel::test
