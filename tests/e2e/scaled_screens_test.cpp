// The program on a scaled desktop (QT_SCALE_FACTOR, or Xft.dpi in the X
// resources): the strip lies along the whole top edge, one device pixel
// high, for as long as the program runs; a click anywhere along it drops the
// menu, as wide as at scale 1 times the factor; a dialog of the panel opens
// in the middle of the screen, above the panel. Scale factors Qt cannot use,
// and a monitor of a single pixel, leave the strip on the screen and the
// program running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

const std::string kPanel = "Quorel menu";
const std::string kMenus = "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\nOne=true\r\n";
// At rest the panel is one row: 28 logical pixels high, 200 wide, one below the top.
constexpr int kPanelWidth = 200;
constexpr int kPanelHeight = 28;

// The condition holds at every look for the whole span.
template <class Condition>
bool holdsFor(Condition&& condition, std::chrono::milliseconds span) {
    return !waitFor([&] { return !condition(); }, span, 50ms);
}

struct Scale {
    std::string rule;
    std::optional<std::string> qtScaleFactor;  // QT_SCALE_FACTOR
    std::optional<int> xftDpi;                 // Xft.dpi in the X resources
    double factor;                             // what Qt makes of it
    WindowManager windowManager;
};
void PrintTo(const Scale& scale, std::ostream* out) { *out << scale.rule; }

class ScaledDesktop : public SessionTest, public ::testing::WithParamInterface<Scale> {
protected:
    WindowManager windowManager() const override { return GetParam().windowManager; }

    void start() {
        const Scale& scale = GetParam();
        if (scale.xftDpi)
            x().toolOutput({"sh", "-c",
                            "echo 'Xft.dpi: " + std::to_string(*scale.xftDpi) + "' | xrdb -merge"});
        QuorelOptions options = QuorelOptions().withQuorelIni(kMenus);
        if (scale.qtScaleFactor) options.withVariable("QT_SCALE_FACTOR", *scale.qtScaleFactor);
        quorel_ = std::make_unique<QuorelProcess>(x(), options);
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }

    int device(double logical) const {
        return static_cast<int>(std::lround(logical * GetParam().factor));
    }

    // Where the panel comes to rest after a click at device column `at` of
    // a monitor `screenWidth` device pixels wide: centred on the click's
    // nearest logical pixel and kept on the monitor, then scaled.
    WindowGeometry restingPanel(int at, int screenWidth) const {
        const double factor = GetParam().factor;
        const int logicalWidth = static_cast<int>(std::lround(screenWidth / factor));
        const int left = std::clamp(static_cast<int>(std::lround(at / factor)) - kPanelWidth / 2, 0,
                                    logicalWidth - kPanelWidth);
        return {device(left), device(1), device(kPanelWidth), device(kPanelHeight)};
    }

    // Qt rounds each logical place on its own: a device pixel either way.
    static bool near(const WindowGeometry& a, const WindowGeometry& b) {
        return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 &&
               std::abs(a.width - b.width) <= 1 && std::abs(a.height - b.height) <= 1;
    }
};

TEST_P(ScaledDesktop, TheStripStaysTheWholeTopEdgeAndEveryPartOfItDropsTheMenu) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::vector<WindowGeometry> edge{{0, 0, 1024, 1}};
    ASSERT_TRUE(waitFor([&] { return stripPlaces(x()) == edge; }))
        << describedStrips(stripPlaces(x()));
    // The window manager and the program's own watch have had their say.
    EXPECT_TRUE(holdsFor([&] { return stripPlaces(x()) == edge; }, 3s))
        << describedStrips(stripPlaces(x()));

    for (const int at : {2, 300, 700, 1021}) {
        activate(x(), other.window());
        click(x(), at, 0, Button::Left);
        const WindowGeometry expected = restingPanel(at, 1024);
        EXPECT_TRUE(waitFor([&] {
            const auto shown = shownGeometry(x(), kPanel);
            return shown && near(*shown, expected);
        })) << "a click at x "
            << at << ": expected the panel near " << expected << "; " << panelState(x());
        key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return !findWindow(x(), kPanel); })) << "x " << at;
    }
    EXPECT_EQ(stripPlaces(x()), edge) << describedStrips(stripPlaces(x()));

    // A dialog of the panel: centred on the screen in device pixels (a window
    // manager may move it down by its title bar), above the panel.
    activate(x(), other.window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return findWindow(x(), kPanel).has_value(); })) << panelState(x());
    key(x(), "equal");
    std::optional<WindowId> dialog;
    ASSERT_TRUE(waitFor([&] {
        for (const WindowId window : findWindows(x(), "Quorel"))
            if (geometryOf(x(), window).value_or(WindowGeometry{}).height > 1) dialog = window;
        return dialog.has_value();
    })) << "no \"Text in menu:\"";
    const auto centred = [&] {
        const WindowGeometry g = geometryOf(x(), *dialog).value_or(WindowGeometry{});
        return std::abs(g.x + g.width / 2 - 512) <= 2 && std::abs(g.y + g.height / 2 - 384) <= 40;
    };
    EXPECT_TRUE(waitFor(centred, 3s)) << "the dialog is at " << *geometryOf(x(), *dialog);
    EXPECT_TRUE(waitFor([&] {
        const auto panel = findWindow(x(), kPanel);
        return panel && liesAbove(x(), *dialog, *panel);
    })) << "the dialog lies under the panel";
    screenshot(x(), "scaled-" + test::paramName(GetParam().rule));
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !isViewable(x(), *dialog); })) << "the dialog stayed";
}

std::vector<Scale> scales() {
    std::vector<Scale> rows;
    for (const WindowManager wm : {WindowManager::Openbox, WindowManager::Xfwm4}) {
        const std::string under = " under " + nameOf(wm);
        rows.push_back({"scale factor 2" + under, "2", std::nullopt, 2.0, wm});
        rows.push_back({"Xft dpi 192" + under, std::nullopt, 192, 2.0, wm});
        rows.push_back({"scale factor 1.5" + under, "1.5", std::nullopt, 1.5, wm});
        rows.push_back({"Xft dpi 144" + under, std::nullopt, 144, 1.5, wm});
        rows.push_back({"unscaled" + under, std::nullopt, std::nullopt, 1.0, wm});
    }
    // Values Qt takes as they are, or refuses (a word counts as 1).
    rows.push_back({"scale factor 0.5", "0.5", std::nullopt, 0.5, WindowManager::Openbox});
    rows.push_back({"scale factor 3", "3", std::nullopt, 3.0, WindowManager::Openbox});
    rows.push_back(
        {"scale factor not a number", "large", std::nullopt, 1.0, WindowManager::Openbox});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(, ScaledDesktop, ::testing::ValuesIn(scales()),
                         [](const auto& row) { return test::paramName(row.param.rule); });

// --- two monitors at a factor of 2, one of them a single pixel -------------------

class ScaledMonitors : public SessionTest {
protected:
    void SetUp() override { x_.emplace(WindowManager::Openbox, 2048, 768); }
    void xrandr(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{"xrandr"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        x().toolOutput(argv);
    }
};

TEST_F(ScaledMonitors, EachMonitorsTopEdgeIsCoveredAlsoWhenAMonitorIsOnePixel) {
    OtherProgram other(x());
    quorel_ = std::make_unique<QuorelProcess>(
        x(), QuorelOptions().withQuorelIni(kMenus).withVariable("QT_SCALE_FACTOR", "2"));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();

    xrandr({"--setmonitor", "left", "1024/270x768/200+0+0", "screen"});
    xrandr({"--setmonitor", "right", "1024/270x768/200+1024+0", "none"});
    const std::vector<WindowGeometry> twoEdges{{0, 0, 1024, 1}, {1024, 0, 1024, 1}};
    EXPECT_TRUE(waitFor([&] { return stripPlaces(x()) == twoEdges; }))
        << describedStrips(stripPlaces(x()));
    EXPECT_TRUE(holdsFor([&] { return stripPlaces(x()) == twoEdges; }, 2s))
        << describedStrips(stripPlaces(x()));
    // On the right monitor, centred on the click at 1524: 1024 + 2 x (250 - 100).
    activate(x(), other.window());
    click(x(), 1524, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] {
        return shownGeometry(x(), kPanel) == WindowGeometry{1324, 2, 400, 56};
    })) << panelState(x());
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return !findWindow(x(), kPanel); }));

    // The right monitor shrunk to its first pixel.
    xrandr({"--delmonitor", "right"});
    xrandr({"--setmonitor", "right", "1/1x1/1+1024+0", "none"});
    const std::vector<WindowGeometry> withTiny{{0, 0, 1024, 1}, {1024, 0, 1, 1}};
    EXPECT_TRUE(waitFor([&] { return stripPlaces(x()) == withTiny; }))
        << describedStrips(stripPlaces(x()));
    activate(x(), other.window());
    click(x(), 1024, 0, Button::Left);
    EXPECT_TRUE(waitFor([&] {
        const auto shown = shownGeometry(x(), kPanel);
        return shown && shown->x + shown->width > 0 && shown->x < 2048 && shown->y < 768 &&
               shown->y + shown->height > 0;
    })) << "the panel of the one-pixel monitor is off the screen: "
        << panelState(x());
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), kPanel); })) << panelState(x());
    EXPECT_TRUE(quorel_->running());
}

}  // namespace
}  // namespace quorel::e2e
