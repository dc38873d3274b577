// The real program started on bad menu files (the hand-made corpus of the
// fuzzer, a line of megabytes, a directory where the file should be): it
// keeps running and answers the strip, and the save of one menu (one entry
// added) changes no byte of the file outside that menu's section.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

const std::string corpusDirectory = QUOREL_SOURCE_DIR "/fuzz/corpus";
const std::string panelTitle = "Quorel menu";
const std::string aboutTitle = "About Quorel";
const WindowGeometry stripPlace{0, 0, 1024, 1};

// --- the file as lines, and what lies outside a section -------------------

// One line of the file with the bytes that end it ("\r\n", "\n", "\r" or
// none for a last line without a break). A UTF-8 byte order mark at the
// start is a line of its own with no end, so that it counts as outside.
struct Line {
    std::string text;
    std::string end;
    bool operator==(const Line&) const = default;
};

std::vector<Line> linesOf(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t at = 0;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        lines.push_back({bytes.substr(0, 3), ""});
        at = 3;
    }
    while (at < bytes.size()) {
        const std::size_t lineBreak = bytes.find_first_of("\r\n", at);
        if (lineBreak == std::string::npos) {
            lines.push_back({bytes.substr(at), ""});
            break;
        }
        const std::size_t endSize = bytes.compare(lineBreak, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({bytes.substr(at, lineBreak - at), bytes.substr(lineBreak, endSize)});
        at = lineBreak + endSize;
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

char firstFilled(const std::string& text) {
    for (const char c : text)
        if (!isBlank(c)) return c;
    return '\0';
}

bool isHeader(const Line& line) { return firstFilled(line.text) == '['; }

// The name of a header line: between "[" and the first "]" (or the end of
// the line), blanks trimmed.
std::string headerName(const std::string& text) {
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']', open);
    return trimmed(
        text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

bool namesEqual(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The lines of a section, every occurrence of its name: each header that
// names it and every line after that header up to the next header, but
// comment lines (";" first), which no write of the section removes.
// Outside: every other line, in file order.
std::vector<Line> outsideSection(const std::string& bytes, const std::string& section) {
    std::vector<Line> outside;
    bool inSection = false;
    for (const Line& line : linesOf(bytes)) {
        if (isHeader(line)) inSection = namesEqual(headerName(line.text), section);
        const bool inside = inSection && (isHeader(line) || firstFilled(line.text) != ';');
        if (!inside) outside.push_back(line);
    }
    return outside;
}

// Whether the section, as the program reads it (its first occurrence),
// holds a key line.
bool sectionHasRows(const std::string& bytes, const std::string& section) {
    bool seen = false;
    bool inSection = false;
    for (const Line& line : linesOf(bytes)) {
        if (isHeader(line)) {
            if (inSection) return false;
            inSection = !seen && namesEqual(headerName(line.text), section);
            seen = seen || inSection;
        } else if (inSection && firstFilled(line.text) != ';' &&
                   line.text.find('=') != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The lines outside the section are the same before and after the save.
// One difference is allowed: when the file's last outside line had no line
// break, the rewritten section is appended after it, and a new line must
// begin first, with "\r\n".
::testing::AssertionResult sameOutside(std::vector<Line> before, std::vector<Line> after) {
    if (!before.empty() && !after.empty() && before.size() == after.size() &&
        before.back().end.empty() && after.back().end == "\r\n")
        after.back().end.clear();
    if (before == after) return ::testing::AssertionSuccess();
    const auto shown = [](const std::vector<Line>& lines) {
        std::ostringstream out;
        for (const Line& line : lines) {
            out << "  ";
            for (const char c : line.text.substr(0, 80)) {
                if (static_cast<unsigned char>(c) < 32)
                    out << "\\x" << std::hex << static_cast<int>(static_cast<unsigned char>(c))
                        << std::dec;
                else
                    out << c;
            }
            if (line.text.size() > 80) out << "... (" << line.text.size() << " bytes)";
            out << (line.end == "\r\n" ? " CRLF"
                    : line.end == "\n" ? " LF"
                    : line.end == "\r" ? " CR"
                                       : " (no end)")
                << "\n";
        }
        return out.str();
    };
    return ::testing::AssertionFailure() << "outside the section, before:\n"
                                         << shown(before) << "after:\n"
                                         << shown(after);
}

// --- the program in a home of its own --------------------------------------

// QuorelProcess with one more way to prepare the config directory: here
// QUOREL.INI may be a directory.
class Program {
public:
    Program(const XSession& x, const std::function<void(const std::string& configDir)>& prepare) {
        const std::string configHome = home_.file(".config");
        std::filesystem::create_directories(configDirectory());
        ::chmod(configDirectory().c_str(), 0700);
        prepare(configDirectory());
        Environment environment = x.environment();
        environment.set("HOME", home_.path()).set("XDG_CONFIG_HOME", configHome);
        process_.emplace(ChildOptions{.argv = {QUOREL_BINARY},
                                      .environment = environment,
                                      .logFile = home_.file("quorel.log"),
                                      .workDirectory = home_.path(),
                                      .inheritFd = -1});
    }
    ~Program() {
        process_->stop();
        if (currentTestFailed())
            keepArtifact(home_.file("quorel.log"), currentTestName() + "-quorel.log");
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::string configDirectory() const { return home_.file(".config/quorel"); }
    std::string menuFile() const { return configDirectory() + "/QUOREL.INI"; }
    bool running() { return process_->running(); }
    std::string status() {
        const auto status = process_->exitStatus();
        return status ? status->describe() : "running";
    }
    std::string log() const {
        const std::string path = home_.file("quorel.log");
        return test::exists(path) ? test::readFile(path) : std::string();
    }

private:
    test::TempDir home_;
    std::optional<Child> process_;
};

std::optional<ino_t> inodeOf(const std::string& path) {
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_ino;
}

// --- the cases --------------------------------------------------------------

struct BadFile {
    std::string name;
    std::string bytes;
    friend void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }
};

std::vector<BadFile> corpusFiles() {
    std::vector<BadFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpusDirectory))
        if (entry.is_regular_file())
            files.push_back(
                {entry.path().filename().string(), test::readFile(entry.path().string())});
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

// A command line of 2 MB in menu 1 and a value of 2 MB in another section.
BadFile longLineFile() {
    const std::string megabytes(2 * 1024 * 1024, 'x');
    return {"generated_2mb_line",
            "[MENU1]\r\nLong=" + megabytes + "\r\nB=b\r\n[MENU2]\r\nKept=" + megabytes + "y\r\n"};
}

class BadFiles : public ::testing::Test {
protected:
    void SetUp() override { x_.emplace(); }

    const XSession& x() const { return *x_; }

    // The windows titled "Quorel" besides the strip: the program's input
    // dialog and its failure box.
    std::vector<WindowId> dialogs() const {
        std::vector<WindowId> found = findWindows(x(), "Quorel");
        std::erase(found, strip_);
        return found;
    }
    bool panelShown() const { return findWindow(x(), panelTitle).has_value(); }
    bool onlyTheStripShown() const { return !panelShown() && dialogs().empty(); }

    std::string state() const {
        std::ostringstream text;
        const auto geometry = shownGeometry(x(), panelTitle);
        if (geometry)
            text << "the panel is shown at " << *geometry;
        else
            text << "the panel is not shown";
        text << "; " << dialogs().size() << " dialog(s) shown";
        return text.str();
    }

    // Waits for the strip and, when the About box comes up, closes it with a
    // click on it.
    void waitForTheStripAndClearTheAboutBox(Program& program) {
        ASSERT_TRUE(waitFor(
            [&] {
                const auto strip = windowAt(x(), "Quorel", stripPlace);
                strip_ = strip.value_or(0);
                return strip.has_value();
            },
            20s))
            << "no strip within 20 s\n"
            << program.log();
        // The box's turn comes at the first timer tick after the strip is made.
        if (waitFor([&] { return findWindow(x(), aboutTitle).has_value(); }, 2s)) {
            click(x(), 512, 384, Button::Left);
            ASSERT_TRUE(waitFor([&] { return !findWindow(x(), aboutTitle); }))
                << "the About box did not go at a click on it";
        }
    }

    // Drops the menu and makes the program save it with one more entry: "_"
    // on a row, or, for a menu without rows, the add dialogs that open then.
    // (A key that changes no row saves nothing.)
    void dropAndSave(int menu) {
        const Button button = menu == 1 ? Button::Left : menu == 2 ? Button::Middle : Button::Right;
        click(x(), 500, 0, button);
        bool panelAtRest = false;
        ASSERT_TRUE(waitFor([&] {
            const auto geometry = shownGeometry(x(), panelTitle);
            panelAtRest = geometry && geometry->y == 1;
            return panelAtRest || !dialogs().empty();
        })) << "a click on the strip dropped no menu and opened no dialog; "
            << state();
        if (panelAtRest) {
            const auto panel = findWindow(x(), panelTitle);
            ASSERT_TRUE(panel);
            // The keys go where the keyboard focus is.
            ASSERT_TRUE(waitFor([&] { return focusedWindow(x()) == *panel; }))
                << "the panel did not take the keyboard focus: panel " << hex(*panel)
                << ", focused " << hex(focusedWindow(x()).value_or(0));
            key(x(), "underscore");
        }
        for (const char* typed : {"Added", "added"}) {
            std::optional<WindowId> dialog;
            ASSERT_TRUE(waitFor([&] {
                const auto shownDialogs = dialogs();
                if (shownDialogs.size() != 1) return false;
                dialog = shownDialogs.front();
                return isActiveAndFocused(x(), *dialog);
            })) << "no dialog with the focus for \""
                << typed << "\"; " << state();
            typeText(x(), typed);
            key(x(), "Return");
            ASSERT_TRUE(waitFor([&] { return !isViewable(x(), *dialog); }))
                << "the dialog stays after Return; " << state();
        }
    }

    std::optional<XSession> x_;
    WindowId strip_ = 0;
};

std::vector<BadFile> allBadFiles() {
    std::vector<BadFile> files = corpusFiles();
    files.push_back(longLineFile());
    return files;
}

class EachBadFile : public BadFiles, public ::testing::WithParamInterface<BadFile> {};

TEST_P(EachBadFile, KeepsTheProgramRunningAndASaveKeepsTheRestOfTheFile) {
    const BadFile& file = GetParam();
    Program program(
        x(), [&](const std::string& dir) { test::writeFile(dir + "/QUOREL.INI", file.bytes); });
    ASSERT_NO_FATAL_FAILURE(waitForTheStripAndClearTheAboutBox(program));

    int menu = 1;
    for (const int n : {1, 2, 3}) {
        if (sectionHasRows(file.bytes, "MENU" + std::to_string(n))) {
            menu = n;
            break;
        }
    }
    const std::string section = "MENU" + std::to_string(menu);
    SCOPED_TRACE("saving " + section);
    const std::string before = test::readFile(program.menuFile());
    const auto inodeBefore = inodeOf(program.menuFile());

    ASSERT_NO_FATAL_FAILURE(dropAndSave(menu));
    // The file is replaced, never written in place: a new inode is the save.
    ASSERT_TRUE(waitFor([&] { return inodeOf(program.menuFile()) != inodeBefore; }))
        << "the menu was not saved\n"
        << program.log();
    const std::string after = test::readFile(program.menuFile());
    EXPECT_TRUE(sameOutside(outsideSection(before, section), outsideSection(after, section)));
    if (file.name == longLineFile().name) {
        EXPECT_NE(after.find("Long=" + std::string(2 * 1024 * 1024, 'x') + "\r\n"),
                  std::string::npos)
            << "the 2 MB command of menu 1 did not come back";
    }

    // Still there and answering: the panel goes at Escape, the strip stays.
    if (panelShown()) {
        // After the dialogs the panel takes the keyboard back.
        EXPECT_TRUE(waitFor([&] { return focusedWindow(x()) == findWindow(x(), panelTitle); }))
            << "the panel has not the focus again; " << state();
        key(x(), "Escape");
    }
    EXPECT_TRUE(waitFor([&] { return onlyTheStripShown(); })) << state();
    EXPECT_TRUE(isViewable(x(), strip_));
    EXPECT_TRUE(program.running()) << program.status() << "\n" << program.log();
}

INSTANTIATE_TEST_SUITE_P(, EachBadFile, ::testing::ValuesIn(allBadFiles()), [](const auto& test) {
    std::string name = test.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// The menu file cannot be made: the program says so at start and at each
// showing of a menu, and goes on answering the strip.
TEST_F(BadFiles, ADirectoryInPlaceOfTheFileKeepsTheProgramRunningAndIsLeftAlone) {
    const std::string inside = "[MENU1]\r\nA=a\r\n";
    Program program(x(), [&](const std::string& dir) {
        std::filesystem::create_directory(dir + "/QUOREL.INI");
        test::writeFile(dir + "/QUOREL.INI/inside", inside);
    });
    ASSERT_NO_FATAL_FAILURE(waitForTheStripAndClearTheAboutBox(program));

    const auto failureBoxCloses = [&](const std::string& when) {
        ASSERT_TRUE(waitFor([&] { return dialogs().size() == 1; }))
            << when << ": no failure box; " << state() << "\n"
            << program.log();
        key(x(), "Return");
        ASSERT_TRUE(waitFor([&] { return dialogs().empty(); }))
            << when << ": the failure box did not go at Return; " << state();
    };
    ASSERT_NO_FATAL_FAILURE(failureBoxCloses("at start"));
    for (const int round : {1, 2}) {
        click(x(), 500, 0, Button::Left);
        ASSERT_NO_FATAL_FAILURE(failureBoxCloses("click " + std::to_string(round)));
    }

    EXPECT_TRUE(isViewable(x(), strip_));
    EXPECT_TRUE(program.running()) << program.status() << "\n" << program.log();
    ASSERT_TRUE(std::filesystem::is_directory(program.menuFile()));
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(program.menuFile()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"inside"});
    EXPECT_EQ(test::readFile(program.menuFile() + "/inside"), inside);
}

}  // namespace
}  // namespace quorel::e2e
