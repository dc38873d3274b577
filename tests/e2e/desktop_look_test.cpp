// The program as the desktop wants it to look, under openbox on a session
// bus of the test's own, where a stand-in for the desktop portal says light
// or dark and signals a switch: the panel on the screen in either, the list
// under "Command:" beside its dialog at scales 1 and 2, and the marks of a
// menu taller than the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

const std::string kPanel = "Quorel menu";

// A session bus of the test's own, with the portal's stand-in on it; the
// program reaches it through DBUS_SESSION_BUS_ADDRESS, which it inherits.
class PortalBus {
public:
    explicit PortalBus(int colourScheme)
        : address_("unix:path=" + dir_.file("bus")),
          daemon_(ChildOptions{
              .argv = {"dbus-daemon", "--session", "--nofork", "--address=" + address_},
              .environment = Environment(),
              .logFile = dir_.file("dbus-daemon.log"),
              .workDirectory = {},
              .inheritFd = -1}) {
        if (!waitFor([&] { return test::exists(dir_.file("bus")); }))
            throw std::runtime_error("dbus-daemon made no socket: " +
                                     test::readFile(dir_.file("dbus-daemon.log")));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        portal_.emplace(ChildOptions{
            .argv = {QUOREL_SETTINGS_PORTAL, dir_.file("calls"), std::to_string(colourScheme)},
            .environment = Environment(),
            .logFile = dir_.file("portal.log"),
            .workDirectory = {},
            .inheritFd = -1});
        if (!waitFor([&] { return test::exists(dir_.file("calls")); }))
            throw std::runtime_error("the portal did not start: " +
                                     test::readFile(dir_.file("portal.log")));
    }
    ~PortalBus() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    // The calls the portal received, a line each.
    std::string calls() const { return test::readFile(dir_.file("calls")); }

    // The user switches the desktop to 1 (dark) or 2 (light).
    void switchTo(const XSession& x, int colourScheme) const {
        x.toolOutput({"dbus-send", "--session", "--print-reply",
                      "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                      "org.quorel.tests.SetColorScheme", "uint32:" + std::to_string(colourScheme)});
    }

private:
    test::TempDir dir_;
    std::string address_;
    Child daemon_;
    std::optional<Child> portal_;
};

int lightness(const Rgb& c) {
    return (std::max({c.red, c.green, c.blue}) + std::min({c.red, c.green, c.blue})) / 2;
}

// The pixel is there, and dark (below 60 of 255) or light (above 200).
bool darkAt(const XSession& x, int sx, int sy) {
    const auto p = pixelAt(x, sx, sy);
    return p && lightness(*p) < 60;
}
bool lightAt(const XSession& x, int sx, int sy) {
    const auto p = pixelAt(x, sx, sy);
    return p && lightness(*p) > 200;
}
std::string pixelText(const XSession& x, int sx, int sy) {
    std::ostringstream out;
    if (const auto p = pixelAt(x, sx, sy)) out << *p;
    return out.str();
}

class DesktopLook : public SessionTest {
protected:
    void startWith(int colourScheme, const std::string& menus,
                   std::optional<std::string> scale = std::nullopt) {
        bus_.emplace(colourScheme);
        QuorelOptions options = QuorelOptions().withQuorelIni(menus);
        if (scale) options.withVariable("QT_SCALE_FACTOR", *scale);
        quorel_ = std::make_unique<QuorelProcess>(x(), options);
        ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
        ASSERT_TRUE(waitFor([&] {
            return bus_->calls().find("org.freedesktop.appearance color-scheme") !=
                   std::string::npos;
        })) << "the program never asked the portal\n"
            << bus_->calls() << quorel_->log();
        other_ = std::make_unique<OtherProgram>(x());
    }
    void TearDown() override {
        SessionTest::TearDown();
        bus_.reset();
    }
    std::optional<PortalBus> bus_;
    std::unique_ptr<OtherProgram> other_;
};

// Three rows at x 500: the panel 400..599 wide, 60 high from y 1. The list's
// rows begin 6 pixels inside it: the second row's ground right of its text
// at (585, 31), the frame's face at (402, 3).
const std::string kThreeRows =
    "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\nTea=true\r\nCoffee=true\r\nWater=true\r\n";

TEST_F(DesktopLook, ThePanelIsDarkUnderADarkDesktopAndTurnsLightWhenTheUserSwitches) {
    ASSERT_NO_FATAL_FAILURE(startWith(1, kThreeRows));
    activate(x(), other_->window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] {
        return shownGeometry(x(), kPanel) == WindowGeometry{400, 1, 200, 60};
    })) << panelState(x());
    EXPECT_TRUE(waitFor([&] { return darkAt(x(), 585, 31) && darkAt(x(), 402, 3); }))
        << "row ground " << pixelText(x(), 585, 31) << ", face " << pixelText(x(), 402, 3);
    screenshot(x(), "desktop-look-dark");

    bus_->switchTo(x(), 2);
    EXPECT_TRUE(waitFor([&] { return lightAt(x(), 585, 31) && lightAt(x(), 402, 3); }))
        << "row ground " << pixelText(x(), 585, 31) << ", face " << pixelText(x(), 402, 3);
    screenshot(x(), "desktop-look-light");
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return !shownGeometry(x(), kPanel); })) << panelState(x());

    bus_->switchTo(x(), 1);
    activate(x(), other_->window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] {
        return shownGeometry(x(), kPanel) == WindowGeometry{400, 1, 200, 60};
    })) << panelState(x());
    EXPECT_TRUE(waitFor([&] { return darkAt(x(), 585, 31); })) << pixelText(x(), 585, 31);
}

// --- the list under "Command:" ----------------------------------------------------

class CommandList : public DesktopLook, public ::testing::WithParamInterface<int> {};

TEST_P(CommandList, ShowsEightRowsBelowTheDialogAndStaysOnTheScreen) {
    const int scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(startWith(
        0, "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\nTea=true\r\n", std::to_string(scale)));
    const WindowId strip = *quorel_->waitForStrip();
    activate(x(), other_->window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), kPanel).has_value(); })) << panelState(x());
    // "=" changes the entry: its text first, then its command.
    typeText(x(), "=");
    const auto dialog = [&]() -> std::optional<WindowId> {
        for (const WindowId w : findWindows(x(), "Quorel", Visibility::Viewable))
            if (w != strip) return w;
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] { return dialog().has_value(); })) << panelState(x());
    key(x(), "Return");
    ASSERT_TRUE(waitFor([&] {
        const auto d = dialog();
        return d && isActiveAndFocused(x(), *d);
    })) << panelState(x());
    const WindowId asking = *dialog();
    // Ten fixture applications answer "fixture": more than the list shows at once.
    key(x(), "ctrl+a");
    typeText(x(), "fixture");
    std::optional<WindowGeometry> list;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<WindowId> panels = findWindows(x(), kPanel);
        for (const WindowId w : programWindows(x())) {
            if (w == strip || w == asking ||
                std::find(panels.begin(), panels.end(), w) != panels.end())
                continue;
            const auto g = geometryOf(x(), w);
            if (g && g->height > 40 * scale) list = g;
        }
        return list.has_value();
    })) << "no list under the field; "
        << panelState(x());
    const auto box = geometryOf(x(), asking);
    ASSERT_TRUE(box);
    screenshot(x(), "command-list-scale-" + std::to_string(scale));
    // Below the dialog, its field and its OK and Cancel, or above it all.
    EXPECT_TRUE(list->y >= box->y + box->height || list->y + list->height <= box->y)
        << "list " << *list << ", dialog " << *box;
    EXPECT_GE(list->width, box->width) << "list " << *list << ", dialog " << *box;
    // Eight rows of at least 16 logical pixels each.
    EXPECT_GE(list->height, 8 * 16 * scale) << *list;
    EXPECT_GE(list->x, 0);
    EXPECT_LE(list->x + list->width, 1024);
    EXPECT_LE(list->y + list->height, 768);
    key(x(), "Escape");
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return !dialog().has_value(); })) << panelState(x());
    key(x(), "Escape");
}

INSTANTIATE_TEST_SUITE_P(Scales, CommandList, ::testing::Values(1, 2),
                         [](const auto& row) { return "Scale" + std::to_string(row.param); });

// --- a menu taller than the screen ---------------------------------------------

// Sixty rows: the panel is as tall as the screen, 767 from y 1. The rows'
// place, 188 wide from x 406, has a band of 6 pixels at its top (from y 7)
// and bottom (to y 761); an arrow in a band's middle column marks rows beyond.
TEST_F(DesktopLook, ASixtyRowMenuMarksTheRowsBelowAndOnceScrolledTheRowsAbove) {
    std::string menus = "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n[MENU1]\r\n";
    for (int row = 1; row <= 60; ++row) menus += "Row " + std::to_string(row) + "=true\r\n";
    ASSERT_NO_FATAL_FAILURE(startWith(2, menus));
    activate(x(), other_->window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] {
        return shownGeometry(x(), kPanel) == WindowGeometry{400, 1, 200, 767};
    })) << panelState(x());
    const int top = 9;
    const int bottom = 758;
    EXPECT_TRUE(waitFor([&] { return darkAt(x(), 500, bottom) && lightAt(x(), 500, top); }))
        << "top " << pixelText(x(), 500, top) << ", bottom " << pixelText(x(), 500, bottom);
    screenshot(x(), "tall-menu-marks-first");
    key(x(), "End");
    EXPECT_TRUE(waitFor([&] { return darkAt(x(), 500, top) && lightAt(x(), 500, bottom); }))
        << "top " << pixelText(x(), 500, top) << ", bottom " << pixelText(x(), 500, bottom);
    screenshot(x(), "tall-menu-marks-last");
    key(x(), "Escape");
}

}  // namespace
}  // namespace quorel::e2e
