/*
 * Reads and writes whole files for tests, and takes a profile's text apart without the program's
 * own reader. sectionEntries() builds on sectionLines(), so both agree on where a section starts
 * and ends.
 */
#include "support/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quorel::test {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // An empty or unopened file inserts nothing, which only sets the fail state of s; str() still
    // gives "".
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(const std::string& path) {
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<std::string>> sectionLines(const std::string& bytes,
                                                     const std::string& section) {
    std::istringstream in(bytes);
    std::optional<std::vector<std::string>> lines;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Any line starting with '[' ends the current section, even one without a closing
            // bracket. A header that appears twice adds to the same list, and a section without
            // lines gives an empty list, not nullopt.
            inSection = line == "[" + section + "]";
            if (inSection && !lines) lines.emplace();
        } else if (inSection && !line.empty()) {
            lines->push_back(line);
        }
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> sectionEntries(const std::string& bytes,
                                                                const std::string& section) {
    std::vector<std::pair<std::string, std::string>> entries;
    // value_or() returns a vector by value, which the loop keeps alive after the temporary
    // optional is gone.
    for (const std::string& line :
         sectionLines(bytes, section).value_or(std::vector<std::string>{})) {
        const auto equals = line.find('=');
        // "a=b=c" becomes {"a", "b=c"}, and "=x" gets an empty key.
        if (equals != std::string::npos)
            entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return entries;
}

}  // namespace quorel::test
