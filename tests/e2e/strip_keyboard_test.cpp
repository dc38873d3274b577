// The strip's keyboard. At start it takes the keyboard only when no other
// program's window has it: a user typing in a terminal keeps typing there,
// and at a session's start, with nothing focused, the keys 1 to 3 reach the
// strip. Clicks on the strip in any order (each button, one button twice,
// another while the panel slides) then Esc give the keyboard back to the
// window that had it, which receives what is typed next. Under each window
// manager the program is tested with.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "e2e/support/typist.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

using namespace std::chrono_literals;

const std::string panelTitle = "Quorel menu";

// Two rows; a slide of two pixels a frame takes about twenty frames, long
// enough for a second click to land while the panel still moves.
const std::string kMenus =
    "[OPTIONS]\r\nAbout=0\r\nSpeed=2\r\n"
    "[MENU1]\r\nOne=true\r\nTwo=true\r\n"
    "[MENU2]\r\nOne=true\r\nTwo=true\r\n"
    "[MENU3]\r\nOne=true\r\nTwo=true\r\n";

class StripKeyboardSession : public SessionTest {
protected:
    // Returns once the start's last step (the strip's keyboard) has had its
    // turn: it runs just after the autostart entry is written.
    void start() {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(kMenus));
        const auto strip = quorel_->waitForStrip();
        ASSERT_TRUE(strip) << quorel_->log();
        strip_ = *strip;
        ASSERT_TRUE(waitFor([&] {
            return std::filesystem::exists(quorel_->home() + "/.config/autostart/quorel.desktop");
        })) << "the start did not reach its start-up entry; "
            << quorel_->log();
    }
    std::optional<WindowId> panel() const {
        return findWindow(x(), panelTitle, Visibility::Viewable);
    }
    bool panelHasKeyboard() const {
        const auto shown = panel();
        return shown && focusedWindow(x()) == shown;
    }
    bool panelAtRest() const {
        const auto geometry = shownGeometry(x(), panelTitle);
        return geometry && geometry->y == 1;
    }
    std::string focusState() const {
        return "the focus is on " + hex(focusedWindow(x()).value_or(0)) + ", the active window " +
               hex(activeWindow(x()).value_or(0)) + ", the strip is " + hex(strip_) + "; " +
               panelState(x());
    }

    WindowId strip_ = 0;
};

class StripKeyboardAtStart : public UnderEachWindowManager<StripKeyboardSession> {};

TEST_P(StripKeyboardAtStart, AWindowTypedInKeepsTheKeyboardAndATyped1DropsNoMenu) {
    const Typist typist(x());
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(waitFor([&] { return !isActiveAndFocused(x(), typist.window()); }, 1500ms))
        << "the start took the keyboard: " << focusState();
    typeText(x(), "ls 1");
    EXPECT_TRUE(waitFor([&] { return typist.typed() == "ls 1"; }))
        << "the other program received \"" << typist.typed() << "\"";
    EXPECT_FALSE(panel()) << "the typed 1 dropped a menu: " << panelState(x());
}

TEST_P(StripKeyboardAtStart, WithNothingFocusedTheStripTakesItAndTheKey2DropsMenu2) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return focusedWindow(x()) == strip_; }))
        << "the strip did not take the keyboard: " << focusState();
    key(x(), "2");
    // Menu 2 in the middle of the 1024 pixels wide screen.
    EXPECT_TRUE(waitFor([&] {
        return shownGeometry(x(), panelTitle) == WindowGeometry{412, 1, 200, 44} &&
               panelHasKeyboard();
    })) << panelState(x());
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !panel() && focusedWindow(x()) == strip_; }))
        << "the strip did not get the keyboard back: " << focusState();
}

INSTANTIATE_TEST_SUITE_P(, StripKeyboardAtStart, eachWindowManager(), windowManagerName);

// Clicks on the strip, one after the other; each names its button and
// whether it waits for the panel to rest before the next click.
struct Click {
    Button button;
    int x;
    bool untilAtRest;
};

struct Sequence {
    std::string rule;
    std::vector<Click> clicks;
    WindowManager windowManager;
    friend void PrintTo(const Sequence& row, std::ostream* out) { *out << row.rule; }
};

class StripClicks : public StripKeyboardSession, public ::testing::WithParamInterface<Sequence> {
protected:
    WindowManager windowManager() const override { return GetParam().windowManager; }
};

TEST_P(StripClicks, ThenEscGivesTheKeyboardBackToTheWindowThatHadIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The user works in another program when the clicks come.
    const Typist typist(x());
    for (const Click& one : GetParam().clicks) {
        click(x(), one.x, 0, one.button);
        if (one.untilAtRest) {
            ASSERT_TRUE(waitFor([&] { return panelAtRest() && panelHasKeyboard(); }))
                << "the panel did not come to rest with the keyboard: " << focusState();
        } else {
            ASSERT_TRUE(waitFor([&] { return panel().has_value(); }, 10s, 1ms))
                << "the click dropped no panel: " << focusState();
        }
    }
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return !panel(); }))
        << "Esc did not reach the panel; " << focusState();
    EXPECT_TRUE(waitFor([&] { return isActiveAndFocused(x(), typist.window()); }))
        << focusState() << ", not the other program's " << hex(typist.window());
    typeText(x(), "ls 1");
    EXPECT_TRUE(waitFor([&] { return typist.typed() == "ls 1"; }))
        << "the other program received \"" << typist.typed() << "\"";
    EXPECT_FALSE(panel()) << "the typed 1 dropped a menu: " << panelState(x());
}

std::vector<Sequence> sequences() {
    struct Road {
        const char* rule;
        std::vector<Click> clicks;
    };
    const std::vector<Road> roads = {
        {"a middle click", {{Button::Middle, 300, true}}},
        {"a right click", {{Button::Right, 300, true}}},
        {"a left click twice", {{Button::Left, 300, true}, {Button::Left, 600, true}}},
        {"a left then a right click", {{Button::Left, 300, true}, {Button::Right, 600, true}}},
        {"a right then a middle click", {{Button::Right, 600, true}, {Button::Middle, 300, true}}},
        {"a middle click while the left click's panel slides",
         {{Button::Left, 300, false}, {Button::Middle, 600, true}}},
        {"three clicks, the last while the panel slides",
         {{Button::Left, 300, true}, {Button::Right, 600, false}, {Button::Left, 450, true}}},
    };
    std::vector<Sequence> all;
    for (const WindowManager wm : testedWindowManagers())
        for (const Road& road : roads)
            all.push_back(
                Sequence{std::string(road.rule) + " under " + nameOf(wm), road.clicks, wm});
    return all;
}

INSTANTIATE_TEST_SUITE_P(, StripClicks, ::testing::ValuesIn(sequences()),
                         [](const auto& row) { return test::paramName(row.param.rule); });

}  // namespace
}  // namespace quorel::e2e
