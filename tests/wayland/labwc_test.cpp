// The real program native on headless labwc (one output), with another
// program's window open and focused first: the strip on the top edge, a
// click on it and `quorel --menu` drop the panel, which takes the keyboard
// and gives it back to that window when Esc ends it, an edit key asks in
// its dialogs and writes the menu file, and a picked entry runs.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/wait.h"
#include "wayland/support/labwc_session.h"
#include "wayland/support/other_window_log.h"
#include "wayland/support/quorel_on_sway.h"

namespace quorel::wayland_test {
namespace {

using test::waitFor;
using namespace std::chrono_literals;

const QRect kOutput(0, 0, kLabwcWidth, kLabwcHeight);
constexpr int kThreeRows = 3 * 16 + 12;
constexpr int kPanelWidth = 200;

std::string menuFile() {
    return "[OPTIONS]\r\nAbout=0\r\n"
           "[MENU1]\r\n"
           "Env=echo \"${QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT-unset} $PWD\" > ran-env.txt\r\n"
           "Second=touch ran-second\r\n"
           "Third=touch ran-third\r\n";
}

std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

class PanelOnLabwc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LabwcSession::available())
            GTEST_SKIP() << "labwc is not installed (Debian 13 and later have it; Debian 12 "
                            "does not)";
        labwc_ = std::make_unique<LabwcSession>();
        otherLog_ = labwc_->makeUserFolder("other") + "/keys.log";
        other_ = std::make_unique<e2e::Child>(
            labwc_->startClient({"env", "QT_WAYLAND_DISABLE_WINDOWDECORATION=1",
                                 labwc_->otherWindowBinary(), otherLog_}));
        ASSERT_TRUE(waitFor([&] { return otherHas("focus in"); }))
            << "the other program's window did not get the keyboard";
        quorel_ = std::make_unique<QuorelOnLabwc>(*labwc_, menuFile());
        ASSERT_TRUE(waitFor([&] { return stripShows(); }))
            << "expected a black top row; " << quorel_->log();
        // The strip takes no keyboard at start: the window the user types
        // in keeps it.
        ASSERT_FALSE(waitFor([&] { return !otherHasKeyboard(); }, 1500ms))
            << "the start took the keyboard from the other program; " << quorel_->log();
    }
    void TearDown() override {
        quorel_.reset();
        other_.reset();
        labwc_.reset();
    }

    bool otherHas(const std::string& line) const { return otherWindowLogged(otherLog_, line); }
    bool otherHasKeyboard() const { return otherWindowHasKeyboard(otherLog_); }
    bool stripShows() {
        const std::optional<QImage> image = labwc_->screenshot();
        if (!image || image->width() != kLabwcWidth) return false;
        for (const int x : {0, 300, 640, kLabwcWidth - 1})
            if (image->pixel(x, 0) != qRgb(0, 0, 0)) return false;
        return image->pixel(640, 1) != qRgb(0, 0, 0);
    }
    QImage shot(const std::string& name = {}) {
        std::optional<QImage> image = labwc_->screenshot(name);
        EXPECT_TRUE(image.has_value()) << "grim took no picture";
        return image.value_or(QImage());
    }
    // Waits until what differs from the picture before the panel is `expected`.
    bool waitForChange(const QRect& expected, QRect& seen) {
        return waitFor(
            [&] {
                const std::optional<QImage> now = labwc_->screenshot();
                if (!now) return false;
                seen = differenceBelowStrip(before_, *now, kOutput);
                return seen == expected;
            },
            10s, 50ms);
    }
    void dropMenuAt(int x, const QRect& expected) {
        labwc_->movePointer(x, 0);
        before_ = shot();
        labwc_->click(x, 0, "left");
        QRect seen;
        ASSERT_TRUE(waitForChange(expected, seen))
            << "expected the panel at " << describe(expected) << ", saw " << describe(seen);
    }
    bool panelGone() {
        QRect seen;
        const bool gone = waitForChange(QRect(), seen);
        if (!gone) shot("not-gone");
        return gone;
    }
    // Whether the program's `count`th dialog (an xdg_toplevel titled
    // Quorel, in its own traffic) has been given the keyboard.
    bool dialogHasKeyboard(int count) const {
        const std::string traffic = quorel_->traffic();
        size_t at = 0;
        for (int found = 0; found < count; ++found) {
            at = traffic.find(".set_title(\"Quorel\")", at);
            if (at == std::string::npos) return false;
            ++at;
        }
        // libwayland writes an object as wl_keyboard@12, or #12 since 1.23.
        for (at = traffic.find("wl_keyboard", at); at != std::string::npos;
             at = traffic.find("wl_keyboard", at + 1)) {
            const size_t end = traffic.find('\n', at);
            const std::string line = traffic.substr(at, end - at);
            if (line.find(".enter(") != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<LabwcSession> labwc_;
    std::string otherLog_;
    std::unique_ptr<e2e::Child> other_;
    std::unique_ptr<QuorelOnLabwc> quorel_;
    QImage before_;
};

TEST_F(PanelOnLabwc, StripIsAOnePixelRowAcrossTheOutput) {
    EXPECT_NE(quorel_->traffic().find(".set_size(0, 1)"), std::string::npos)
        << "the strip asked for no one-pixel layer surface spanning its output";
    EXPECT_TRUE(stripShows());
    shot("labwc-strip");
}

// A Wayland program cannot see whether another window has the keyboard:
// the strip asks for none at start, and the key 1 reaches the window typed in.
TEST_F(PanelOnLabwc, AtStartTheWindowTypedInKeepsTheKeyboardAndThe1DropsNoMenu) {
    labwc_->movePointer(640, 400);
    before_ = shot();
    labwc_->type("1");
    EXPECT_TRUE(waitFor([&] { return otherHas("key 1"); }))
        << "the key 1 did not reach the other program; " << quorel_->log();
    std::this_thread::sleep_for(300ms);  // a panel would have begun to slide in
    EXPECT_EQ(differenceBelowStrip(before_, shot(), kOutput), QRect()) << "the key dropped a menu";
}

TEST_F(PanelOnLabwc, ClickDropsThePanelThereAndEscGivesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(300, QRect(200, 1, kPanelWidth, kThreeRows)));
    shot("labwc-panel");
    labwc_->key("Escape");
    EXPECT_TRUE(panelGone()) << "Esc did not reach the panel";
    labwc_->type("k");
    EXPECT_TRUE(waitFor([&] { return otherHas("key k"); }))
        << "the keyboard did not go back to the other program";
    EXPECT_FALSE(std::filesystem::exists(quorel_->home() + "/ran-env.txt")) << "Esc ran a command";
}

TEST_F(PanelOnLabwc, MenuCommandDropsThePanelWithTheKeyboard) {
    labwc_->movePointer(1200, 600);
    before_ = shot();
    const e2e::CommandResult sent = quorel_->menuCommand(1);
    ASSERT_TRUE(sent.ok()) << sent.errors;
    QRect seen;
    const QRect middle((kLabwcWidth - kPanelWidth) / 2, 1, kPanelWidth, kThreeRows);
    ASSERT_TRUE(waitForChange(middle, seen))
        << "expected the panel at " << describe(middle) << ", saw " << describe(seen);
    labwc_->key("Down");
    labwc_->key("Return");
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(quorel_->home() + "/ran-second"); }))
        << "Down and Enter did not reach the panel";
    EXPECT_TRUE(panelGone());
    labwc_->type("m");
    EXPECT_TRUE(waitFor([&] { return otherHas("key m"); }))
        << "the keyboard did not go back to the other program";
}

TEST_F(PanelOnLabwc, EditKeyAsksInDialogsThenEscGivesTheKeyboardBack) {
    const QRect panel(200, 1, kPanelWidth, kThreeRows);
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(300, panel));
    labwc_->type("=");
    ASSERT_TRUE(waitFor([&] { return dialogHasKeyboard(1); }))
        << "no \"Text in menu:\" dialog with the keyboard";
    shot("labwc-text-in-menu-dialog");
    labwc_->type("Renamed");
    labwc_->key("Return");
    ASSERT_TRUE(waitFor([&] { return dialogHasKeyboard(2); }))
        << "no \"Command:\" dialog with the keyboard";
    labwc_->key("Return");
    EXPECT_TRUE(waitFor([&] {
        return quorel_->configFile("QUOREL.INI") ==
               "[OPTIONS]\r\nAbout=0\r\n"
               "[MENU1]\r\n"
               "Renamed=echo \"${QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT-unset} $PWD\" > "
               "ran-env.txt\r\n"
               "Second=touch ran-second\r\n"
               "Third=touch ran-third\r\n";
    })) << quorel_->configFile("QUOREL.INI");
    // The panel kept its place behind the dialogs and has the keyboard again.
    QRect seen;
    EXPECT_TRUE(waitForChange(panel, seen)) << describe(seen);
    labwc_->key("Escape");
    EXPECT_TRUE(panelGone()) << "the panel did not get the keyboard back";
    labwc_->type("e");
    EXPECT_TRUE(waitFor([&] { return otherHas("key e"); }))
        << "the keyboard did not go back to the other program";
}

TEST_F(PanelOnLabwc, PickedEntryRunsWithTheUsersEnvironment) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(300, QRect(200, 1, kPanelWidth, kThreeRows)));
    // The first row, by the mouse: the list lies 6 pixels inside the panel.
    labwc_->click(250, 1 + 6 + 8, "left");
    ASSERT_TRUE(waitFor([&] { return !test::readFile(quorel_->home() + "/ran-env.txt").empty(); }))
        << quorel_->log();
    EXPECT_EQ(test::readFile(quorel_->home() + "/ran-env.txt"), "unset " + quorel_->home() + "\n")
        << "what the program set for Qt reached the launched program";
    labwc_->movePointer(300, 0);  // where it was in the picture before the panel
    EXPECT_TRUE(panelGone());
}

}  // namespace
}  // namespace quorel::wayland_test
