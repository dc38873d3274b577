// The strip and the panel on the screens users have: a resolution changed
// while the program runs, two monitors side by side, a menu taller than
// the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

const std::string kPanel = "Quorel menu";

const std::string kMenus = "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\nOne=true\r\n";

class Screens : public SessionTest {
protected:
    void start(const std::string& menus = kMenus) {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }
    void xrandr(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{"xrandr"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        x().toolOutput(argv);
    }
    bool panelAt(const WindowGeometry& place) const { return shownGeometry(x(), kPanel) == place; }
};

// --- a resolution change ------------------------------------------------------

TEST_F(Screens, TheStripFollowsAModeSwitchDownAndUpAndThePanelStaysOnTheScreen) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string menuFile = quorel_->readConfigFile("QUOREL.INI");
    const auto written = std::filesystem::last_write_time(quorel_->configFile("QUOREL.INI"));
    activate(x(), other.window());
    click(x(), 1000, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return panelAt({824, 1, 200, 28}); })) << panelState(x());

    xrandr({"--newmode", "800x600_quorel", "40", "800", "840", "968", "1056", "600", "601", "605",
            "628"});
    xrandr({"--addmode", "screen", "800x600_quorel"});
    xrandr({"--output", "screen", "--mode", "800x600_quorel"});
    EXPECT_TRUE(waitFor([&] {
        return stripPlaces(x()) == std::vector<WindowGeometry>{{0, 0, 800, 1}};
    })) << describedStrips(stripPlaces(x()));
    // Kept on the screen by the rule of showing: its right edge on the screen's.
    EXPECT_TRUE(waitFor([&] { return panelAt({600, 1, 200, 28}); })) << panelState(x());

    xrandr({"--output", "screen", "--mode", "1024x768"});
    EXPECT_TRUE(waitFor([&] {
        return stripPlaces(x()) == std::vector<WindowGeometry>{{0, 0, 1024, 1}};
    })) << describedStrips(stripPlaces(x()));
    // The whole new edge is hot: a click at its far right drops the menu there.
    click(x(), 1020, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] { return panelAt({824, 1, 200, 28}); })) << panelState(x());

    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), menuFile);
    EXPECT_EQ(std::filesystem::last_write_time(quorel_->configFile("QUOREL.INI")), written)
        << "the menu file was written";
}

// --- two monitors -----------------------------------------------------------------

class TwoMonitors : public Screens {
protected:
    void SetUp() override { x_.emplace(WindowManager::Openbox, 2048, 768); }
    void splitIntoTwoMonitors() const {
        xrandr({"--setmonitor", "left", "1024/270x768/200+0+0", "screen"});
        xrandr({"--setmonitor", "right", "1024/270x768/200+1024+0", "none"});
    }
};

TEST_F(TwoMonitors, EachTopEdgeIsHotAndThePanelDropsOnTheMonitorOfTheTrigger) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(stripPlaces(x()), (std::vector<WindowGeometry>{{0, 0, 2048, 1}}));
    // Monitors plugged in while the program runs.
    splitIntoTwoMonitors();
    ASSERT_TRUE(waitFor([&] {
        return stripPlaces(x()) == std::vector<WindowGeometry>{{0, 0, 1024, 1}, {1024, 0, 1024, 1}};
    })) << describedStrips(stripPlaces(x()));

    struct Case {
        const char* what;
        int x;
        int left;
    };
    for (const Case c : {Case{"just right of the monitors' seam", 1030, 1024},
                         Case{"at the right monitor's right edge", 2040, 1848},
                         Case{"in the middle of the right monitor", 1500, 1400},
                         Case{"at the left monitor's right edge", 1020, 824}}) {
        activate(x(), other.window());
        click(x(), c.x, 0, Button::Left);
        const WindowGeometry place{c.left, 1, 200, 28};
        EXPECT_TRUE(waitFor([&] { return panelAt(place); })) << c.what << ": " << panelState(x());
        key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return !findWindow(x(), kPanel); })) << c.what;
    }

    // --menu: on the monitor under the pointer, in its middle.
    for (const auto& [pointerX, left] : {std::pair{1700, 1436}, std::pair{300, 412}}) {
        activate(x(), other.window());
        mouseMove(x(), pointerX, 400);
        ASSERT_TRUE(quorel_->command({"--menu", "1"}).ok());
        const WindowGeometry place{left, 1, 200, 28};
        EXPECT_TRUE(waitFor([&] { return panelAt(place); }))
            << "pointer at x " << pointerX << ": " << panelState(x());
        key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return !findWindow(x(), kPanel); }));
    }

    // The monitors joined again: one strip across the whole edge.
    xrandr({"--delmonitor", "right"});
    xrandr({"--delmonitor", "left"});
    EXPECT_TRUE(waitFor([&] {
        return stripPlaces(x()) == std::vector<WindowGeometry>{{0, 0, 2048, 1}};
    })) << describedStrips(stripPlaces(x()));
}

// --- a menu taller than the screen ------------------------------------------------

class TallMenu : public Screens {
protected:
    // 200 rows; each row's command leaves a file named for its row.
    std::string menus(const std::string& folder) const {
        std::string text = "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n[MENU1]\r\n";
        for (int row = 1; row <= 200; ++row)
            text += "Row " + std::to_string(row) + "=touch " + folder + "/ran-" +
                    std::to_string(row) + "\r\n";
        return text;
    }
    std::vector<std::string> ran(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(TallMenu, TheLastOfTwoHundredRowsIsReachedByKeyAndByMouseOnAScreen768High) {
    OtherProgram other(x());
    const test::TempDir ranIn;
    ASSERT_NO_FATAL_FAILURE(start(menus(ranIn.path())));
    // Its bottom border on the screen's last line.
    const WindowGeometry screenHigh{400, 1, 200, 767};

    // By key: End selects the last row, Enter runs it.
    activate(x(), other.window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return panelAt(screenHigh); })) << panelState(x());
    key(x(), "End");
    key(x(), "Return");
    EXPECT_TRUE(waitFor([&] { return ran(ranIn.path()) == std::vector<std::string>{"ran-200"}; }))
        << ::testing::PrintToString(ran(ranIn.path()));
    std::filesystem::remove(ranIn.file("ran-200"));

    // By mouse: the wheel scrolls to the end, the row under the pointer
    // follows, a click runs the bottom row.
    activate(x(), other.window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return panelAt(screenHigh); })) << panelState(x());
    mouseMove(x(), 500, 400);
    x().toolOutput({"xdotool", "click", "--repeat", "300", "--delay", "5", "5"}, 30s);
    // The list's client area ends 6 pixels above the panel's bottom (at 768).
    mouseMove(x(), 500, 755);
    click(x(), 500, 755, Button::Left);
    EXPECT_TRUE(waitFor([&] { return ran(ranIn.path()) == std::vector<std::string>{"ran-200"}; }))
        << ::testing::PrintToString(ran(ranIn.path()));
    screenshot(x(), "tall-menu");
}

}  // namespace
}  // namespace quorel::e2e
