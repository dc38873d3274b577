// The start-up entry of the real program: a start enters the program's own
// file in the load line of WIN.INI and writes the session's autostart entry,
// unless AutoLoad is 0 in QUOREL.INI or in WIN.INI.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

// The program's file as the kernel names the running program: the build's
// binary with every symbolic link resolved.
std::string programPath() { return std::filesystem::canonical(QUOREL_BINARY).string(); }

// The path needs no quoting in a desktop entry's Exec key, so that Exec
// holds it as it stands. True for a build tree without blanks or quotes.
bool plainExecArgument(const std::string& path) {
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-' ||
                           c == '+';
        if (!plain) return false;
    }
    return !path.empty();
}

// The value of the first "Key=" line of a desktop entry, nothing when missing.
std::optional<std::string> desktopValue(const std::string& entry, const std::string& key) {
    const std::string prefix = key + "=";
    std::size_t start = 0;
    while (start < entry.size()) {
        std::size_t end = entry.find('\n', start);
        if (end == std::string::npos) end = entry.size();
        const std::string line = entry.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        start = end + 1;
    }
    return std::nullopt;
}

class StartUpEntry : public SessionTest {
protected:
    void start(QuorelOptions options) {
        quorel_ = std::make_unique<QuorelProcess>(*x_, std::move(options));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no window \"Quorel\" was shown within 20 s\n"
                                             << quorel_->log();
    }

    std::string autostartDirectory() const { return quorel_->home() + "/.config/autostart"; }
    std::string autostartEntry() const { return autostartDirectory() + "/quorel.desktop"; }
};

TEST_F(StartUpEntry, FirstStartWritesTheLoadLineAndTheAutostartEntry) {
    const std::string path = programPath();
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions()));  // an empty config directory

    const std::string expectedWinIni = "[WINDOWS]\r\nLoad=" + path + "\r\n";
    ASSERT_TRUE(quorel_->waitForConfigFile("WIN.INI")) << quorel_->log();
    waitFor([&] { return quorel_->readConfigFile("WIN.INI") == expectedWinIni; }, 5s);
    EXPECT_EQ(quorel_->readConfigFile("WIN.INI"), expectedWinIni);

    ASSERT_TRUE(waitFor([&] { return test::exists(autostartEntry()); }, 10s))
        << "no " << autostartEntry() << "\n"
        << quorel_->log();
    const std::string entry = test::readFile(autostartEntry());
    ASSERT_TRUE(plainExecArgument(path)) << "the build path " << path << " would be quoted";
    EXPECT_EQ(desktopValue(entry, "Exec"), path) << entry;
    EXPECT_EQ(desktopValue(entry, "Type"), "Application") << entry;

    const CommandResult validation =
        run({"desktop-file-validate", autostartEntry()}, Environment(), 20s);
    EXPECT_TRUE(validation.ok()) << validation.status.describe() << "\n"
                                 << validation.output << validation.errors << "\n"
                                 << entry;
    EXPECT_EQ(validation.output + validation.errors, "") << "desktop-file-validate complains";
}

// An autostart entry that is a symbolic link, as a user makes one to the
// installed menu entry, is the user's: the program leaves it and its target
// as they are and shows no box; the load line is written as at every start.
class StartUpEntryLinked : public UnderEachWindowManager<StartUpEntry> {};

TEST_P(StartUpEntryLinked, IsLeftAloneAndNoBoxIsShown) {
    const std::string bytes = "[Desktop Entry]\nType=Application\nName=Quorel\nExec=quorel\n";
    std::string installed;
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().preparedBy([&](const std::string& home) {
        std::filesystem::create_directories(home + "/.local/share/applications");
        installed = home + "/.local/share/applications/quorel.desktop";
        test::writeFile(installed, bytes);
        std::filesystem::create_directories(home + "/.config/autostart");
        std::filesystem::create_symlink(installed, home + "/.config/autostart/quorel.desktop");
    })));

    const std::string expectedWinIni = "[WINDOWS]\r\nLoad=" + programPath() + "\r\n";
    EXPECT_TRUE(waitFor([&] { return quorel_->readConfigFile("WIN.INI") == expectedWinIni; }))
        << quorel_->readConfigFile("WIN.INI") << quorel_->log();
    const auto boxShown = [&] {
        const auto windows = findWindows(*x_, "Quorel");
        return windows.size() > 1;  // the strip, and a box captioned as it is
    };
    EXPECT_FALSE(waitFor(boxShown, 1500ms)) << "a box was shown\n" << quorel_->log();
    EXPECT_TRUE(std::filesystem::is_symlink(autostartEntry()));
    EXPECT_EQ(std::filesystem::read_symlink(autostartEntry()).string(), installed);
    EXPECT_EQ(test::readFile(installed), bytes) << "the installed entry was overwritten";
}

INSTANTIATE_TEST_SUITE_P(, StartUpEntryLinked, eachWindowManager(), windowManagerName);

// Either switch off: the program starts, shows its About box (the start-up
// step after the entry has run), and has touched neither WIN.INI nor the
// autostart directory.
struct SwitchedOff {
    const char* name;
    std::optional<std::string> quorelIni;
    std::string winIni;
    friend void PrintTo(const SwitchedOff& off, std::ostream* out) { *out << off.name; }
};

class AutoLoadOff : public StartUpEntry, public ::testing::WithParamInterface<SwitchedOff> {};

TEST_P(AutoLoadOff, TouchesNeitherTheLoadLineNorTheAutostartEntry) {
    QuorelOptions options;
    options.quorelIni = GetParam().quorelIni;
    options.winIni = GetParam().winIni;
    ASSERT_NO_FATAL_FAILURE(start(options));
    // The About box shows at the first tick after the strip is created, so
    // once it is up the start-up entry has had its turn.
    EXPECT_TRUE(waitFor([&] { return shownGeometry(*x_, "About Quorel").has_value(); }, 10s))
        << "the About box did not show\n"
        << quorel_->log();
    ASSERT_TRUE(quorel_->waitForConfigFile("QUOREL.INI"));

    EXPECT_EQ(quorel_->readConfigFile("WIN.INI"), GetParam().winIni);
    EXPECT_FALSE(test::exists(autostartDirectory())) << autostartDirectory() << " was made";
}

INSTANTIATE_TEST_SUITE_P(
    , AutoLoadOff,
    ::testing::Values(SwitchedOff{"InQuorelIni", "[OPTIONS]\r\nAutoLoad=0\r\n[MENU1]\r\nA=a\r\n",
                                  "[windows]\r\nload=xclock /old/place/quorel\r\n"},
                      // No QUOREL.INI yet: a first start, whose default file has no AutoLoad.
                      SwitchedOff{"InWinIni", std::nullopt,
                                  "[QUOREL]\r\nAutoLoad=0\r\n\r\n[WINDOWS]\r\nLoad=xclock\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quorel::e2e
