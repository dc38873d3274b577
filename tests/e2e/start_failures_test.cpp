// The real program started with a start-up entry it cannot write (WIN.INI a
// folder or read-only, the session's autostart folder unwritable), while
// another program has the focus: the strip comes, the failure box is shown,
// and once it is answered the start goes on: the other entry is written, the
// start-up step runs, and a click on the strip drops a menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"
#include "support/immutable_file.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string aboutTitle = "About Quorel";
const WindowGeometry stripPlace{0, 0, 1024, 1};
const WindowGeometry menu1AtX500{400, 1, 200, 28};  // the default menu 1: one row

std::string configDirectory(const std::string& home) { return home + "/.config/quorel"; }
std::string autostartDirectory(const std::string& home) { return home + "/.config/autostart"; }

// Which entry cannot be written, and how the home is made so.
struct BrokenEntry {
    const char* name;
    // Lays the home out; returns false when this file system cannot make
    // the state (no immutable flag for root).
    std::function<bool(const std::string& home, std::vector<std::unique_ptr<test::ImmutableFile>>&)>
        prepare;
    bool winIniWritable;     // the load line can be written
    bool autostartWritable;  // the autostart entry can be written
    friend void PrintTo(const BrokenEntry& entry, std::ostream* out) { *out << entry.name; }
};

// Unwritable for the program, also when the tests run as root (which
// ignores modes): the mode, and for root the immutable flag.
bool lockAgainstWrites(const std::string& path, mode_t mode,
                       std::vector<std::unique_ptr<test::ImmutableFile>>& locks) {
    ::chmod(path.c_str(), mode);
    if (::geteuid() != 0) return true;
    locks.push_back(std::make_unique<test::ImmutableFile>(path));
    return locks.back()->ok();
}

const std::string oldWinIni = "[WINDOWS]\r\nLoad=xclock\r\n";

const BrokenEntry brokenEntries[] = {
    {"WinIniIsAFolder",
     [](const std::string& home, auto&) {
         std::filesystem::create_directory(configDirectory(home) + "/WIN.INI");
         return true;
     },
     false, true},
    {"WinIniIsReadOnly",
     [](const std::string& home, auto& locks) {
         const std::string winIni = configDirectory(home) + "/WIN.INI";
         test::writeFile(winIni, oldWinIni);
         return lockAgainstWrites(winIni, 0444, locks);
     },
     false, true},
    {"AutostartFolderIsUnwritable",
     [](const std::string& home, auto& locks) {
         std::filesystem::create_directories(autostartDirectory(home));
         return lockAgainstWrites(autostartDirectory(home), 0555, locks);
     },
     true, false},
};

class StartFailures : public SessionTest, public ::testing::WithParamInterface<BrokenEntry> {
protected:
    void TearDown() override {
        locks_.clear();  // before the home is removed
        SessionTest::TearDown();
    }

    // The windows titled "Quorel" besides the strip: the failure box.
    std::vector<WindowId> dialogs() const {
        std::vector<WindowId> found = findWindows(x(), "Quorel");
        std::erase(found, strip_);
        return found;
    }

    std::string state() const {
        std::ostringstream text;
        text << dialogs().size() << " dialog(s) shown; About box "
             << (findWindow(x(), aboutTitle) ? "shown" : "not shown") << "; panel ";
        const auto panel = shownGeometry(x(), panelTitle);
        if (panel)
            text << "at " << *panel;
        else
            text << "not shown";
        text << "; focus on " << hex(focusedWindow(x()).value_or(0));
        return text.str();
    }

    std::string log() const { return quorel_ ? quorel_->log() : std::string(); }

    std::vector<std::unique_ptr<test::ImmutableFile>> locks_;
    WindowId strip_ = 0;
};

TEST_P(StartFailures, TheFailureIsShownAndTheStartGoesOn) {
    const BrokenEntry& broken = GetParam();
    OtherProgram other(x());  // the desktop's focused window before the launcher starts

    bool prepared = true;
    QuorelOptions options;  // no menu file yet: a first start, About box on
    options.prepareHome = [&](const std::string& home) { prepared = broken.prepare(home, locks_); };
    quorel_ = std::make_unique<QuorelProcess>(x(), std::move(options));
    if (!prepared) GTEST_SKIP() << "this file system keeps no immutable flag";
    const std::string home = quorel_->home();

    ASSERT_TRUE(waitFor(
        [&] {
            const auto strip = windowAt(x(), "Quorel", stripPlace);
            strip_ = strip.value_or(0);
            return strip.has_value();
        },
        20s))
        << "no strip within 20 s\n"
        << log();

    // The failure box, and nothing of the start after it while it is open.
    WindowId box = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<WindowId> shown = dialogs();
            if (shown.size() == 1) box = shown.front();
            return box != 0;
        },
        10s))
        << "no failure box; " << state() << "\n"
        << log();
    EXPECT_FALSE(findWindow(x(), aboutTitle)) << "the About box came before the failure box went";
    EXPECT_TRUE(quorel_->running()) << quorel_->exitStatus()->describe() << "\n" << log();

    // The user turns to the box and answers it; the program goes on.
    activate(x(), box);
    key(x(), "Return");
    ASSERT_TRUE(waitFor([&] { return !isViewable(x(), box); }))
        << "the failure box did not go at Return; " << state();

    // The start-up step runs once the box has gone: the first start's menu
    // file is written and the About box shown. The window manager may hand
    // the focus back to the other program a moment later, which closes it.
    ASSERT_TRUE(quorel_->waitForConfigFile("QUOREL.INI"))
        << "the start-up step did not run after the failure box; " << state() << "\n"
        << log();
    ASSERT_TRUE(quorel_->running()) << quorel_->exitStatus()->describe() << "\n" << log();
    if (waitFor([&] { return findWindow(x(), aboutTitle).has_value(); }, 2s)) {
        click(x(), 512, 384, Button::Left);
        ASSERT_TRUE(waitFor([&] { return !findWindow(x(), aboutTitle); }))
            << "the About box did not go at a click on it; " << state();
    }

    click(x(), 500, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << "a click on the strip dropped no menu 1 at x = 500; " << state() << "\n"
        << log();
    EXPECT_TRUE(dialogs().empty()) << state();
    EXPECT_TRUE(isViewable(x(), strip_));

    // The entry that could be written was; the other is as it was.
    const std::string winIni = configDirectory(home) + "/WIN.INI";
    const std::string autostartEntry = autostartDirectory(home) + "/quorel.desktop";
    if (broken.winIniWritable) {
        const std::string program = std::filesystem::canonical(QUOREL_BINARY).string();
        EXPECT_EQ(test::readFile(winIni), "[WINDOWS]\r\nLoad=" + program + "\r\n");
    } else if (std::filesystem::is_directory(winIni)) {
        EXPECT_TRUE(std::filesystem::is_empty(winIni)) << "something was written into " << winIni;
    } else {
        EXPECT_EQ(test::readFile(winIni), oldWinIni);
    }
    if (broken.autostartWritable) {
        EXPECT_TRUE(test::exists(autostartEntry)) << "no " << autostartEntry;
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(autostartDirectory(home)))
            << "something was written into " << autostartDirectory(home);
    }
}

INSTANTIATE_TEST_SUITE_P(, StartFailures, ::testing::ValuesIn(brokenEntries),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quorel::e2e
