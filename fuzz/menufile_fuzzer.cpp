// Any bytes as the menu file, then every operation of the profile engine and
// the menu file on it. Invariants:
//  - reads never fail, listings and line readings agree;
//  - a written value reads back byte for byte (protected values);
//  - a menu saved reads back as the same lists;
//  - a section's replacement leaves every byte outside that section's lines
//    as it was (checked against a small model written independently here).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "platform/failure.h"

namespace {

using namespace quorel;

const std::string& kName = kMenuFileName;

#define CHECK(cond)                                                                    \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "invariant failed: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

// tmpfs where there is one: fsync costs nothing there, so the fuzzer runs fast.
const std::string& workDir() {
    static const std::string dir = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/quorel-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// --- the model: lines and headers, as simply as can be ---

struct ModelLine {
    std::string text;
    std::string eol;
};

std::vector<ModelLine> modelLines(std::string_view bytes) {
    std::vector<ModelLine> lines;
    ModelLine cur;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            cur.eol = c;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                cur.eol += '\n';
                ++i;
            }
            lines.push_back(cur);
            cur = {};
        } else {
            cur.text += c;
        }
    }
    if (!cur.text.empty()) lines.push_back(cur);
    return lines;
}

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (low(a[i]) != low(b[i])) return false;
    }
    return true;
}

// The header's name, or nothing when the line is no header.
bool headerOf(const std::string& text, std::string& name) {
    const std::string t = trimmed(text);
    if (t.empty() || t[0] != '[') return false;
    const size_t close = t.find(']');
    name = trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The file after replacing `section` by `body` (text with CRLF lines).
std::string modelReplace(std::string_view file, const std::string& section,
                         const std::string& body) {
    std::string out;
    std::string_view rest = file;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        out = "\xEF\xBB\xBF";
        rest.remove_prefix(3);
    }
    std::vector<ModelLine> kept;
    bool inside = false;
    for (const ModelLine& line : modelLines(rest)) {
        std::string name;
        if (headerOf(line.text, name)) {
            inside = sameName(name, trimmed(section));
            if (inside) continue;
        } else if (inside && trimmed(line.text).substr(0, 1) != ";") {
            continue;
        }
        kept.push_back(line);
    }
    if (!body.empty() && !kept.empty() && kept.back().eol.empty()) kept.back().eol = "\r\n";
    for (const ModelLine& line : kept) out += line.text + line.eol;
    return out + body;
}

std::string sectionBody(const std::string& section, const std::vector<std::string>& texts,
                        const std::vector<std::string>& commands) {
    if (texts.empty()) return {};
    std::string body = "[" + section + "]\r\n";
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string key = texts[i].empty() ? "_" + std::to_string(i) : texts[i];
        const std::string& v = commands[i];
        const bool protect =
            !v.empty() &&
            (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' ||
             (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')));
        body += key + "=" + (protect ? "\"" + v + "\"" : v) + "\r\n";
    }
    return body;
}

// Section names the file itself uses, and a few of the program's own.
std::vector<std::string> sectionNames(std::string_view bytes) {
    std::vector<std::string> names = {"OPTIONS", "MENU1", "MENU2", "MENU3", "LASTACTIONS", ""};
    for (const ModelLine& line : modelLines(bytes)) {
        std::string name;
        if (headerOf(line.text, name) && names.size() < 24) names.push_back(name);
    }
    return names;
}

// A value of any bytes but line breaks, taken from the input.
std::string valueFrom(std::string_view bytes, size_t seed) {
    std::string v;
    if (bytes.empty()) return v;
    const size_t start = seed % bytes.size();
    const size_t length = std::min<size_t>(seed % 37, bytes.size() - start);
    for (const char c : bytes.substr(start, length)) v += (c == '\r' || c == '\n') ? ' ' : c;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = workDir() + "/" + kName;
    spit(path, bytes);
    size_t seed = 0;
    for (size_t i = 0; i < std::min<size_t>(size, 64); ++i) seed = seed * 131 + data[i];

    const std::vector<std::string> names = sectionNames(bytes);
    {
        // Reads, and their agreement with each other.
        const IniFile ini(workDir(), kName);
        for (const std::string& s : names) {
            const std::vector<std::string> keys = ini.readSection(s);
            const std::vector<KeyValue> lines = ini.readSectionLines(s);
            // The listing is of the first occurrence; a menu's lines go on into
            // the later occurrences of its section.
            CHECK(keys.size() <= lines.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                CHECK(keys[i] == lines[i].key);
                // A read finds the first line of that key.
                size_t first = 0;
                while (!sameName(lines[first].key, keys[i])) ++first;
                CHECK(ini.readString(s, keys[i], "\x01") == lines[first].value);
            }
            (void)ini.readInteger(s, "Speed", 30);
            (void)ini.readBool(s, "About", true);
        }
        for (int n = 1; n <= 3; ++n) {
            const MenuLists m = loadMenu(ini, n);
            CHECK(m.texts.size() == m.commands.size());
        }
    }

    // A menu saved comes back as it was, and the rest of the file is kept.
    const int menuNo = 1 + static_cast<int>(seed % 3);
    {
        IniFile ini(workDir(), kName);
        MenuLists m = loadMenu(ini, menuNo);
        if (seed % 2) {
            m.texts.insert(
                m.texts.begin() + static_cast<std::ptrdiff_t>(seed % (m.texts.size() + 1)),
                seed % 5 ? "Entry" : "");
            m.commands.insert(
                m.commands.begin() + static_cast<std::ptrdiff_t>(seed % (m.commands.size() + 1)),
                valueFrom(bytes, seed));
        } else if (!m.texts.empty()) {
            m.texts.pop_back();
            m.commands.pop_back();
        }
        saveMenu(ini, menuNo, m.texts, m.commands);
        const MenuLists before = loadMenu(ini, menuNo);
        CHECK(before.texts == m.texts && before.commands == m.commands);
        ini.commit();
        const std::string saved = slurp(path);
        CHECK(saved == modelReplace(bytes, menuSection(menuNo),
                                    sectionBody(menuSection(menuNo), m.texts, m.commands)));
        const IniFile again(workDir(), kName);
        const MenuLists after = loadMenu(again, menuNo);
        CHECK(after.texts == m.texts && after.commands == m.commands);
    }

    // Written values read back byte for byte, in any section, also after commit.
    spit(path, bytes);
    {
        IniFile ini(workDir(), kName);
        const std::string& section = names[seed % names.size()];
        const std::string key = "Key" + std::to_string(seed % 7);
        const std::string value = valueFrom(bytes, seed / 7);
        ini.writeString(section, key, value);
        CHECK(ini.readString(section, key, "\x01") == value);
        ini.writeString("OPTIONS", "LastDate", value);
        const std::string& erased = names[(seed / 3) % names.size()];
        ini.eraseSection(erased);
        CHECK(ini.readSection(erased).empty());
        ini.commit();
        const IniFile again(workDir(), kName);
        if (!sameName(trimmed(erased), trimmed(section))) {
            CHECK(again.readString(section, key, "\x01") == value);
        }
        if (!sameName(trimmed(erased), "OPTIONS")) {
            CHECK(again.readString("OPTIONS", "LastDate", "\x01") == value);
        }
    }
    return 0;
}
