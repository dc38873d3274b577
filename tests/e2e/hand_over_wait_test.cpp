// A request that comes while the panel goes. When the panel slides away the
// keyboard goes back to the other program, and the window goes once the
// window manager has answered, or after a bound: here the window manager is
// held still, so the panel lies above the screen, still mapped, for the whole
// bound. `quorel --menu 2` sent then waits behind the hand-over: menu 2 drops
// once the panel has gone, and nothing that waited hides it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string menus =
    "[OPTIONS]\r\nAbout=0\r\nAutoLoad=0\r\nSpeed=50\r\n"
    "[MENU1]\r\nHello=xmessage hello\r\n"
    "[MENU2]\r\nTwo=xmessage two\r\nToo=xmessage too\r\n";
// Menu 1 dropped at x = 500; menu 2 by --menu in the middle of the screen.
const WindowGeometry menu1AtX500{400, 1, 200, 28};
const WindowGeometry menu2InTheMiddle{412, 1, 200, 44};

class HandOverWait : public UnderEachWindowManager<SessionTest> {
protected:
    // The window manager goes on, also when the test failed half-way.
    void TearDown() override {
        if (paused_) x().resumeWindowManager();
        SessionTest::TearDown();
    }
    bool paused_ = false;
};

TEST_P(HandOverWait, AMenuAskedForWhileThePanelGoesDropsAfterItAndStays) {
    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
    ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
    OtherProgram other(x());
    activate(x(), other.window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] {
        const auto panel = findWindow(x(), panelTitle, Visibility::Viewable);
        return panel && geometryOf(x(), *panel) == menu1AtX500 && focusedWindow(x()) == *panel;
    })) << panelState(x());

    x().pauseWindowManager();
    paused_ = true;
    key(x(), "Escape");
    // One slide-out step takes the panel above the screen; it stays mapped
    // there while the keyboard's hand-over waits for the window manager.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto panel = findWindow(x(), panelTitle, Visibility::Viewable);
            const auto place = panel ? geometryOf(x(), *panel) : std::nullopt;
            return place && place->y + place->height <= 0;
        },
        5s))
        << "the panel did not wait above the screen; " << panelState(x());
    const CommandResult asked = quorel_->command({"--menu", "2"});
    EXPECT_TRUE(asked.ok()) << asked.errors;

    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu2InTheMiddle; }))
        << "menu 2 did not drop; " << panelState(x());
    // Nothing that was waiting hides it afterwards (the window manager still
    // held, so that nothing else moves the focus).
    EXPECT_FALSE(
        waitFor([&] { return shownGeometry(x(), panelTitle) != menu2InTheMiddle; }, 1500ms))
        << "menu 2 went again; " << panelState(x());
    x().resumeWindowManager();
    paused_ = false;
    EXPECT_TRUE(quorel_->running());
}

INSTANTIATE_TEST_SUITE_P(, HandOverWait, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
