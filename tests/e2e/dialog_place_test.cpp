// The panel's dialogs where the user looks: with two monitors and a menu as
// tall as the screen dropped on the right one, "Text in menu:", "Command:",
// "Workdirectory", the program picker and the failure box each open centred
// on the right monitor, above the panel, with the keyboard; when the last one
// has gone the panel has the keyboard back. A dialog asked for after the
// panel's monitor was removed opens on the monitor that is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/immutable_file.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

const std::string kPanel = "Quorel menu";

// Sixty rows: taller than the screen, so the panel is as tall as the screen.
std::string sixtyRows() {
    std::string text = "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\n";
    for (int row = 1; row <= 60; ++row) text += "Row " + std::to_string(row) + "=true\r\n";
    return text;
}

// A shown dialog window of the program with this title.
std::optional<WindowId> dialogTitled(const XSession& x, const std::string& title) {
    for (const WindowId window : findWindows(x, title, Visibility::Viewable)) {
        const auto types = propertyList(x, window, "_NET_WM_WINDOW_TYPE");
        if (std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") != types.end())
            return window;
    }
    return std::nullopt;
}

class TwoMonitorDialogs : public SessionTest {
protected:
    void SetUp() override { x_.emplace(windowManager(), 2048, 768); }

    void xrandr(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{"xrandr"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        x().toolOutput(argv);
    }

    // The dialog titled so comes, centred on the monitor whose middle is
    // `centreX` (a window manager may move it down by its title bar), above
    // the panel, with the keyboard. Returns it.
    std::optional<WindowId> expectDialog(const std::string& what, const std::string& title,
                                         int centreX) {
        std::optional<WindowId> dialog;
        if (!waitFor([&] { return (dialog = dialogTitled(x(), title)).has_value(); })) {
            ADD_FAILURE() << what << ": no dialog came; " << panelState(x());
            return std::nullopt;
        }
        const auto place = [&] { return geometryOf(x(), *dialog).value_or(WindowGeometry{}); };
        const auto centred = [&] {
            const WindowGeometry g = place();
            return std::abs(g.x + g.width / 2 - centreX) <= 2 &&
                   std::abs(g.y + g.height / 2 - 384) <= 40;
        };
        EXPECT_TRUE(waitFor(centred, 3s))
            << what << ": the dialog is at " << place() << ", not centred on x " << centreX;
        const auto panel = findWindow(x(), kPanel);
        EXPECT_TRUE(panel) << what << ": the panel went";
        if (panel) {
            EXPECT_TRUE(waitFor([&] { return liesAbove(x(), *dialog, *panel); }, 3s))
                << what << ": the dialog lies under the panel";
        }
        EXPECT_TRUE(waitFor([&] { return isActiveAndFocused(x(), *dialog); }))
            << what << ": the dialog has no keyboard, " << hex(focusedWindow(x()).value_or(0))
            << " has";
        screenshot(x(), "dialog-" + nameOf(windowManager()) + "-" + test::paramName(what));
        return dialog;
    }

    // Two monitors side by side, another program active, then a click on the
    // right monitor's top edge drops the sixty rows there.
    void dropMenuOnTheRightMonitor() {
        xrandr({"--setmonitor", "left", "1024/270x768/200+0+0", "screen"});
        xrandr({"--setmonitor", "right", "1024/270x768/200+1024+0", "none"});
        other_.emplace(x());
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(sixtyRows()));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
        activate(x(), other_->window());
        click(x(), 1500, 0, Button::Left);
        ASSERT_TRUE(waitFor([&] {
            return shownGeometry(x(), kPanel) == WindowGeometry{1400, 1, 200, 767};
        })) << panelState(x());
    }

    void expectGone(const std::string& title) {
        EXPECT_TRUE(waitFor([&] { return !dialogTitled(x(), title); })) << title << " stayed";
    }

    std::optional<OtherProgram> other_;
};

class DialogPlace : public UnderEachWindowManager<TwoMonitorDialogs> {};

TEST_P(DialogPlace, EveryDialogOfAScreenHighPanelOnTheRightMonitorOpensOverItThere) {
    ASSERT_NO_FATAL_FAILURE(dropMenuOnTheRightMonitor());
    const std::string menuFile = quorel_->readConfigFile("QUOREL.INI");
    const int right = 1024 + 512;

    key(x(), "equal");
    ASSERT_TRUE(expectDialog("Text in menu:", "Quorel", right));
    key(x(), "Return");
    ASSERT_TRUE(expectDialog("Command:", "Quorel", right));
    key(x(), "Escape");
    expectGone("Quorel");

    key(x(), "bar");
    ASSERT_TRUE(expectDialog("Workdirectory", "Quorel", right));
    key(x(), "Escape");
    expectGone("Quorel");

    key(x(), "equal");
    ASSERT_TRUE(expectDialog("Text in menu:", "Quorel", right));
    key(x(), "Return");
    ASSERT_TRUE(expectDialog("Command:", "Quorel", right));
    typeText(x(), "?");
    key(x(), "Return");
    ASSERT_TRUE(expectDialog("the program picker", "Program to run", right));
    key(x(), "Escape");
    expectGone("Program to run");
    // Cancelled: the entry keeps its command.
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), menuFile);

    {
        // A change the menu file cannot take: the failure box.
        const test::ImmutableFile locked(quorel_->configFile("QUOREL.INI"));
        ASSERT_TRUE(locked.ok()) << "the file system keeps no immutable flag";
        key(x(), "equal");
        ASSERT_TRUE(expectDialog("Text in menu:", "Quorel", right));
        typeText(x(), "Renamed");
        key(x(), "Return");
        ASSERT_TRUE(expectDialog("Command:", "Quorel", right));
        key(x(), "Return");
        const auto box = expectDialog("the failure box", "Quorel", right);
        ASSERT_TRUE(box);
        key(x(), "Return");
        expectGone("Quorel");
    }

    // The panel has the keyboard back.
    const auto panel = findWindow(x(), kPanel);
    ASSERT_TRUE(panel) << panelState(x());
    EXPECT_TRUE(waitFor([&] { return focusedWindow(x()) == *panel; }))
        << hex(focusedWindow(x()).value_or(0)) << " has the keyboard";
}

// The right monitor's strip edge goes with it while the panel has the
// keyboard; the panel keeps it (xfwm4 hands the focus of a window that goes
// on to another program unless a managed window has it).
TEST_P(DialogPlace, ADialogAskedForAfterThePanelsMonitorWentOpensOnTheMonitorLeft) {
    ASSERT_NO_FATAL_FAILURE(dropMenuOnTheRightMonitor());
    xrandr({"--delmonitor", "right"});
    // Kept on the monitor left, at its right edge.
    ASSERT_TRUE(waitFor([&] {
        return shownGeometry(x(), kPanel) == WindowGeometry{824, 1, 200, 767};
    })) << panelState(x());
    const auto panel = findWindow(x(), kPanel);
    ASSERT_TRUE(panel) << panelState(x());
    EXPECT_TRUE(waitFor([&] { return focusedWindow(x()) == *panel; }))
        << hex(focusedWindow(x()).value_or(0)) << " has the keyboard";
    key(x(), "bar");
    ASSERT_TRUE(expectDialog("Workdirectory", "Quorel", 512));
    key(x(), "Escape");
    expectGone("Quorel");
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), kPanel); })) << panelState(x());
}

INSTANTIATE_TEST_SUITE_P(, DialogPlace, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
