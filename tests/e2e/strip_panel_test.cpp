// The strip and the menu panel of the real program on an X server under each
// window manager it is tested with: where they lie, what a click and a key do to them, and the menu
// file a first start writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

// The menu file of the default text: 22 lines, each ending in CR LF.
const std::string defaultMenuFile =
    "[OPTIONS]\r\n"
    "Speed=50\r\n"
    "\r\n"
    "[MENU1]\r\n"
    "MS-DOS=C:\\COMMAND.COM\r\n"
    "\r\n"
    "[MENU3]\r\n"
    "Programmabeheer=PROGMAN\r\n"
    "Bestandsbeheer=WINFILE\r\n"
    "Afdrukbeheer=PRINTMAN\r\n"
    "_=\r\n"
    "MS-Dos=DOSPRMPT.PIF\r\n"
    "Rekenmachine=CALC\r\n"
    "Paintbrush=PBRUSH\r\n"
    "Write=WRITE\r\n"
    "Kladblok=NOTEPAD\r\n"
    "_=\r\n"
    "Windows Setup=WINSETUP\r\n"
    "Configuratiescherm=CONTROL\r\n"
    "Taakoverzicht=TASKMAN\r\n"
    "_=\r\n"
    "Edit Quorel=EDITQUOREL\r\n";

// The same menus with the About box switched off, so that it cannot take
// the activation or cover the panel.
const std::string menusWithoutAbout =
    "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n" +
    defaultMenuFile.substr(std::string("[OPTIONS]\r\nSpeed=50\r\n").size());

// The menu file a first start writes on a desktop with a program for each
// job: the 22 lines, each command the program of its job.
std::string firstMenuFile(const test::DesktopFixture& desktop) {
    const auto run = [&](const std::string& id) { return desktop.script(id + ".desktop"); };
    return "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=" + run("terminal") +
           "\r\n\r\n[MENU3]\r\nProgrammabeheer=" + run("software") +
           "\r\nBestandsbeheer=" + run("files") + "\r\nAfdrukbeheer=" + run("printers") +
           "\r\n_=\r\nMS-Dos=" + run("terminal") + "\r\nRekenmachine=" + run("calculator") +
           "\r\nPaintbrush=" + run("paint") + "\r\nWrite=" + run("writer") +
           "\r\nKladblok=" + run("editor") + "\r\n_=\r\nWindows Setup=" + run("setup") +
           "\r\nConfiguratiescherm=" + run("settings") + "\r\nTaakoverzicht=" + run("monitor") +
           "\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n";
}

const std::string panelTitle = "Quorel menu";
const WindowGeometry menu1AtX500{400, 1, 200, 28};  // one row: 16 + 12
const WindowGeometry menu3AtX30{0, 1, 200, 252};    // fifteen rows: 15 * 16 + 12

class StripPanelSession : public SessionTest {
protected:
    // Starts the program and waits for its strip.
    void start(QuorelOptions options) {
        quorel_ = std::make_unique<QuorelProcess>(x(), std::move(options));
        const auto strip = quorel_->waitForStrip();
        ASSERT_TRUE(strip) << "no window \"Quorel\" was shown within 20 s\n" << quorel_->log();
        strip_ = *strip;
    }

    void startWithMenus() { start(QuorelOptions().withQuorelIni(menusWithoutAbout)); }

    bool panelRestsAt(const WindowGeometry& place) const {
        return shownGeometry(x(), panelTitle) == place;
    }
    bool panelHidden() const { return !findWindow(x(), panelTitle, Visibility::Viewable); }

    WindowId strip_ = 0;
};

class StripPanel : public UnderEachWindowManager<StripPanelSession> {};

// --- the menu file of a first start ---------------------------------------

struct FirstStart {
    const char* name;
    bool configDirectoryExists;
    friend void PrintTo(const FirstStart& start, std::ostream* out) { *out << start.name; }
};

class FirstStartWritesDefaultFile : public StripPanelSession,
                                    public ::testing::WithParamInterface<FirstStart> {};

TEST_P(FirstStartWritesDefaultFile, ExactBytes) {
    QuorelOptions options;
    options.makeConfigDirectory = GetParam().configDirectoryExists;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(quorel_->waitForConfigFile("QUOREL.INI"))
        << "no QUOREL.INI in " << quorel_->configDirectory() << "\n"
        << quorel_->log();
    const std::string expected = firstMenuFile(quorel_->desktop());
    waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; });
    const std::string written = quorel_->readConfigFile("QUOREL.INI");
    EXPECT_EQ(written, expected) << "written:\n" << shown(written);

    struct stat info = {};
    ASSERT_EQ(::stat(quorel_->configDirectory().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "mode of " << quorel_->configDirectory();
}

INSTANTIATE_TEST_SUITE_P(, FirstStartWritesDefaultFile,
                         ::testing::Values(FirstStart{"EmptyConfigDirectory", true},
                                           FirstStart{"NoConfigDirectory", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- the strip --------------------------------------------------------------

TEST_P(StripPanel, StripLiesAlongTheTopEdgeAboveAMaximisedWindow) {
    ASSERT_NO_FATAL_FAILURE(startWithMenus());
    EXPECT_EQ(geometryOf(x(), strip_), (WindowGeometry{0, 0, 1024, 1}));
    EXPECT_EQ(propertyList(x(), strip_, "WM_CLASS"),
              (std::vector<std::string>{"quorel", "Quorel"}));
    const auto types = propertyList(x(), strip_, "_NET_WM_WINDOW_TYPE");
    EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DOCK"), types.end())
        << "window types: " << ::testing::PrintToString(types);
    // Above other windows, out of taskbars and pagers, on every desktop.
    const auto states = propertyList(x(), strip_, "_NET_WM_STATE");
    for (const char* state :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(std::find(states.begin(), states.end(), state), states.end())
            << state << " missing from " << ::testing::PrintToString(states);
    EXPECT_EQ(property(x(), strip_, "_NET_WM_DESKTOP"), "4294967295");

    OtherProgram other(x());
    maximize(x(), other.window());
    ASSERT_TRUE(waitFor([&] {
        const auto geometry = geometryOf(x(), other.window());
        return geometry && geometry->width == 1024;
    })) << "the other program's window was not maximised";
    activate(x(), other.window());

    EXPECT_TRUE(isViewable(x(), strip_));
    EXPECT_EQ(geometryOf(x(), strip_), (WindowGeometry{0, 0, 1024, 1}));
    const auto stacking = stackingOrder(x());
    const auto stripAt = std::find(stacking.begin(), stacking.end(), strip_);
    const auto otherAt = std::find(stacking.begin(), stacking.end(), other.window());
    ASSERT_NE(stripAt, stacking.end()) << "the strip is not among the managed windows";
    ASSERT_NE(otherAt, stacking.end());
    EXPECT_GT(stripAt, otherAt) << "the maximised window is stacked above the strip";
    // What a user sees: the top row of the screen is the strip's black, not
    // the maximised window's title bar.
    for (const int column : {0, 500, 1023})
        EXPECT_EQ(pixelAt(x(), column, 0), (Rgb{0, 0, 0})) << "at x = " << column;
}

// --- the panel --------------------------------------------------------------

TEST_P(StripPanel, LeftClickDropsMenu1CentredOnTheClickAndEscHidesIt) {
    ASSERT_NO_FATAL_FAILURE(startWithMenus());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu1AtX500); }))
        << "expected the panel at rest, " << menu1AtX500 << "; " << panelState(x());

    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());
}

TEST_P(StripPanel, RightClickNearTheLeftEdgeDropsMenu3AtTheEdge) {
    ASSERT_NO_FATAL_FAILURE(startWithMenus());
    click(x(), 30, 0, Button::Right);
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu3AtX30); }))
        << "expected the panel at rest, " << menu3AtX30 << "; " << panelState(x());
    screenshot(x(), "menu3-open");
}

TEST_P(StripPanel, ClickWhilePanelShowsSwitchesToTheNewMenuAndPlace) {
    ASSERT_NO_FATAL_FAILURE(startWithMenus());
    click(x(), 30, 0, Button::Right);
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu3AtX30); })) << panelState(x());

    click(x(), 500, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(menu1AtX500); }))
        << "expected the panel at rest, " << menu1AtX500 << "; " << panelState(x());
}

TEST_P(StripPanel, ActivatingAnotherProgramSlidesThePanelAway) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(startWithMenus());
    // The other program had the keyboard first and keeps it at start.
    ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), other.window()); }))
        << "the other program lost the focus at start";
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu1AtX500); })) << panelState(x());

    // The user clicks the other program, which the window manager still names
    // active (it never managed the panel), so a click is what activates it.
    const auto place = geometryOf(x(), other.window());
    ASSERT_TRUE(place);
    click(x(), place->x + place->width / 2, place->y + place->height / 2, Button::Left);
    EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());
    EXPECT_TRUE(isViewable(x(), strip_));
}

// The everyday case: the user works in another program and clicks the strip.
// Each round gives the other program the focus first.
TEST_P(StripPanel, ClickWhileAnotherProgramIsActiveDropsThePanelEveryTime) {
    ASSERT_NO_FATAL_FAILURE(startWithMenus());
    OtherProgram other(x());
    for (int round = 1; round <= 20; ++round) {
        activate(x(), other.window());
        click(x(), 500, 0, Button::Left);
        ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu1AtX500); }))
            << "round " << round << ": expected the panel at rest, " << menu1AtX500 << "; "
            << panelState(x()) << "; active window " << hex(activeWindow(x()).value_or(0))
            << " (the other program is " << hex(other.window()) << ")";
        key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return panelHidden(); }))
            << "round " << round << ": Esc left " << panelState(x()) << "; keyboard focus on "
            << hex(focusedWindow(x()).value_or(0)) << ", active window "
            << hex(activeWindow(x()).value_or(0)) << " (the strip is " << hex(strip_)
            << ", the other program " << hex(other.window()) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(, StripPanel, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
