// The About box of the real program: shown at start in the middle of the
// screen unless switched off, gone at the first key or click.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

const std::string aboutTitle = "About Quorel";
const std::string panelTitle = "Quorel menu";
// 276 x 170, centred on the 1024 x 768 screen.
const WindowGeometry aboutCentred{374, 299, 276, 170};
// Menu 1 of the default file, one row, dropped by a click at x = 500.
const WindowGeometry menu1AtX500{400, 1, 200, 28};

class AboutBoxSession : public SessionTest {
protected:
    void start(QuorelOptions options = {}) {
        quorel_ = std::make_unique<QuorelProcess>(x(), std::move(options));
        const auto strip = quorel_->waitForStrip();
        ASSERT_TRUE(strip) << "no window \"Quorel\" was shown within 20 s\n" << quorel_->log();
        strip_ = *strip;
    }

    // A first start: the box comes up centred and takes the focus.
    void startAndWaitForTheBox() {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), aboutTitle) == aboutCentred; }))
            << "expected the About box at " << aboutCentred << "; " << state(aboutTitle);
        const auto box = findWindow(x(), aboutTitle);
        ASSERT_TRUE(box);
        box_ = *box;
    }

    bool shown(const std::string& title) const { return findWindow(x(), title).has_value(); }

    std::string state(const std::string& title) const {
        const auto geometry = shownGeometry(x(), title);
        if (!geometry) return "\"" + title + "\" is not shown";
        std::ostringstream text;
        text << "\"" << title << "\" is shown at " << *geometry;
        return text.str();
    }

    WindowId strip_ = 0;
    WindowId box_ = 0;
};

class AboutBox : public UnderEachWindowManager<AboutBoxSession> {};

TEST_P(AboutBox, FirstStartShowsItCentredOnTop) {
    ASSERT_NO_FATAL_FAILURE(startAndWaitForTheBox());
    EXPECT_TRUE(waitFor([&] { return isActiveAndFocused(x(), box_); }))
        << "the About box did not become the active window";
    const auto states = propertyList(x(), box_, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end())
        << ::testing::PrintToString(states);
    // A user sees the box, not the desktop, in its middle.
    EXPECT_NE(pixelAt(x(), 512, 384), pixelAt(x(), 100, 600));
    screenshot(x(), "about-box");
}

// The first start of a session, with another program's window open: no
// activation the window manager makes among the program's own windows while
// they come up closes the box; it stays until the user closes it.
TEST_P(AboutBox, ShownAtStartItStaysUntilTheUserClosesIt) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(startAndWaitForTheBox());
    EXPECT_FALSE(waitFor([&] { return !shown(aboutTitle); }, 3s))
        << "the box went away by itself; " << state(aboutTitle);
    ASSERT_TRUE(shown(aboutTitle));
    EXPECT_TRUE(waitFor([&] { return isActiveAndFocused(x(), box_); }))
        << "the box does not have the focus, " << hex(focusedWindow(x()).value_or(0)) << " has";
    key(x(), "x");
    EXPECT_TRUE(waitFor([&] { return !shown(aboutTitle); })) << state(aboutTitle);
}

// Switching to another program closes it.
TEST_P(AboutBox, ActivatingAnotherProgramClosesIt) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(startAndWaitForTheBox());
    ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), box_); }));
    // A click on the other program's window, as a user switches.
    const auto place = geometryOf(x(), other.window());
    ASSERT_TRUE(place);
    click(x(), place->x + place->width / 2, place->y + place->height / 4, Button::Left);
    EXPECT_TRUE(waitFor([&] { return !shown(aboutTitle); })) << state(aboutTitle);
}

TEST_P(AboutBox, Key1ClosesItAndDropsNoMenu) {
    ASSERT_NO_FATAL_FAILURE(startAndWaitForTheBox());
    ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), box_); }))
        << "the About box did not take the focus";
    key(x(), "1");
    EXPECT_TRUE(waitFor([&] { return !shown(aboutTitle); })) << state(aboutTitle);
    // The box hands the focus back to the strip; a menu dropped by the key
    // would be up by then. Watch a while longer for one all the same.
    EXPECT_TRUE(waitFor([&] { return isActiveAndFocused(x(), strip_); }))
        << "the strip did not get the focus back";
    EXPECT_FALSE(waitFor([&] { return shown(panelTitle); }, 1500ms)) << state(panelTitle);

    // The next 1 reaches the strip and drops menu 1.
    key(x(), "1");
    EXPECT_TRUE(waitFor([&] { return shown(panelTitle); })) << state(panelTitle);
}

TEST_P(AboutBox, ClickOnTheStripClosesItAndDropsTheMenu) {
    ASSERT_NO_FATAL_FAILURE(startAndWaitForTheBox());
    click(x(), 500, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] { return !shown(aboutTitle); })) << state(aboutTitle);
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << "expected the panel at rest, " << menu1AtX500 << "; " << state(panelTitle);
    EXPECT_FALSE(shown(aboutTitle)) << state(aboutTitle);
}

TEST_P(AboutBox, ClickOnTheBoxClosesIt) {
    ASSERT_NO_FATAL_FAILURE(startAndWaitForTheBox());
    // On the notice.
    click(x(), aboutCentred.x + 150, aboutCentred.y + 120, Button::Left);
    EXPECT_TRUE(waitFor([&] { return !shown(aboutTitle); })) << state(aboutTitle);
    EXPECT_FALSE(shown(panelTitle)) << state(panelTitle);
}

TEST_P(AboutBox, AboutOffNeverShowsIt) {
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withQuorelIni("[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nA=a\r\n")));
    // The start-up entry runs as the strip is made, the About box's turn
    // comes at the strip's first timer tick; WIN.INI tells the first has run.
    ASSERT_TRUE(quorel_->waitForConfigFile("WIN.INI")) << quorel_->log();
    EXPECT_FALSE(waitFor([&] { return shown(aboutTitle); }, 2s)) << state(aboutTitle);
    // The program is alive and answers: a click drops menu 1, still no box.
    click(x(), 500, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << state(panelTitle);
    EXPECT_FALSE(shown(aboutTitle)) << state(aboutTitle);
}

INSTANTIATE_TEST_SUITE_P(, AboutBox, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
