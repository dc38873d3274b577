// The program while window managers come and go: one replaced by another or
// restarting in place while the program runs, and one that drops the strip's
// first map request while it starts up. The strip comes back on the top edge
// above other windows, a showing panel still goes away, and the menus still
// drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string menus = "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\nHello=xmessage hello\r\n";
const WindowGeometry stripPlace{0, 0, 1024, 1};
const WindowGeometry menu1AtX500{400, 1, 200, 28};

class WindowManagers : public SessionTest {
protected:
    void start() {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
        const auto strip = quorel_->waitForStrip();
        ASSERT_TRUE(strip) << "no strip within 20 s\n" << quorel_->log();
        strip_ = *strip;
    }

    bool panelHidden() const { return !findWindow(x(), panelTitle, Visibility::Viewable); }

    // The strip is shown along the top edge, stacked above the other
    // program's window, and a user sees its black there.
    bool stripOnTop(WindowId other) const {
        if (!isViewable(x(), strip_) || geometryOf(x(), strip_) != stripPlace) return false;
        const auto stacking = stackingOrder(x());
        const auto stripAt = std::find(stacking.begin(), stacking.end(), strip_);
        const auto otherAt = std::find(stacking.begin(), stacking.end(), other);
        if (stripAt == stacking.end() || otherAt == stacking.end() || stripAt < otherAt)
            return false;
        return pixelAt(x(), 500, 0) == (Rgb{0, 0, 0});
    }
    std::string stripState() const {
        std::ostringstream text;
        const auto geometry = geometryOf(x(), strip_);
        text << "the strip is " << (isViewable(x(), strip_) ? "shown" : "not shown") << " at ";
        if (geometry)
            text << *geometry;
        else
            text << "nowhere";
        return text.str();
    }

    // The menus work as before: from the other program, a click drops menu 1
    // and Esc closes it.
    void expectMenusDrop(WindowId other) {
        activate(x(), other);
        click(x(), 500, 0, Button::Left);
        ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
            << "expected the panel at rest, " << menu1AtX500 << "; " << panelState(x());
        key(x(), "Escape");
        EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << "Esc left " << panelState(x());
    }

    WindowId strip_ = 0;
};

struct Change {
    const char* name;
    WindowManager first;
    std::optional<WindowManager> replacement;  // none: the first restarts in place
    friend void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }
};

class WindowManagerChanges : public WindowManagers, public ::testing::WithParamInterface<Change> {
protected:
    WindowManager windowManager() const override { return GetParam().first; }
};

TEST_P(WindowManagerChanges, StripComesBackAndAShowingPanelStillGoes) {
    const Change& change = GetParam();
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    activate(x(), other.window());
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << panelState(x());

    if (change.replacement)
        x_->replaceWindowManager(*change.replacement);
    else
        x_->restartWindowManager();

    // The panel is not left on the screen: it went when the program lost
    // the focus, or it goes on Esc, or on a click on the other program.
    if (!panelHidden()) key(x(), "Escape");
    if (!waitFor([&] { return panelHidden(); }, 2s)) {
        click(x(), 300, 400, Button::Left);  // on the desktop, away from both windows
        activate(x(), other.window());
    }
    EXPECT_TRUE(waitFor([&] { return panelHidden(); })) << "the panel stayed: " << panelState(x());

    activate(x(), other.window());
    EXPECT_TRUE(waitFor([&] { return stripOnTop(other.window()); }, 5s)) << stripState();
    ASSERT_NO_FATAL_FAILURE(expectMenusDrop(other.window()));
    EXPECT_TRUE(stripOnTop(other.window())) << stripState();
}

INSTANTIATE_TEST_SUITE_P(
    , WindowManagerChanges,
    ::testing::Values(
        Change{"OpenboxReplacedByXfwm4", WindowManager::Openbox, WindowManager::Xfwm4},
        Change{"Xfwm4ReplacedByOpenbox", WindowManager::Xfwm4, WindowManager::Openbox},
        Change{"OpenboxReplacedByItself", WindowManager::Openbox, WindowManager::Openbox},
        Change{"Xfwm4ReplacedByItself", WindowManager::Xfwm4, WindowManager::Xfwm4},
        Change{"IcewmReplacedByOpenbox", WindowManager::Icewm, WindowManager::Openbox},
        Change{"OpenboxRestarts", WindowManager::Openbox, std::nullopt},
        Change{"IcewmRestarts", WindowManager::Icewm, std::nullopt}),
    [](const auto& change) { return std::string(change.param.name); });

// A window manager still starting up took the strip's map request and did
// nothing with it; once a window manager is ready, the strip is shown and on
// top within 2 s.
class DroppedMapRequest : public WindowManagers,
                          public ::testing::WithParamInterface<WindowManager> {
protected:
    WindowManager windowManager() const override { return GetParam(); }
};

TEST_P(DroppedMapRequest, StripIsShownWithinTwoSecondsOfAWindowManagerBeingReady) {
    OtherProgram other(x());
    x_->stopWindowManager();
    const test::TempDir scratch;
    std::optional<Child> dropper;
    // xfwm4 may hold the screen a moment after it was told to end: the
    // stand-in then finds the root redirected and ends; it is started again.
    const auto dropperReady = [&] {
        return test::readFile(scratch.file("dropper.log")).find("ready") != std::string::npos;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            if (dropperReady()) return true;
            if (!dropper || !dropper->running()) {
                dropper.reset();
                dropper.emplace(ChildOptions{.argv = {QUOREL_MAP_DROPPER},
                                             .environment = x().environment(),
                                             .logFile = scratch.file("dropper.log"),
                                             .workDirectory = {},
                                             .inheritFd = -1});
            }
            return false;
        },
        15s))
        << test::readFile(scratch.file("dropper.log"));

    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
    std::optional<WindowId> strip;
    ASSERT_TRUE(waitFor(
        [&] {
            // Not yet mapped, the strip is told from Qt's client leader, also
            // named "Quorel", by its WM_CLASS, which the leader lacks.
            strip.reset();
            for (const WindowId window : findWindows(x(), "Quorel", Visibility::Any))
                if (property(x(), window, "WM_CLASS")) strip = window;
            return strip &&
                   test::readFile(scratch.file("dropper.log")).find("dropped") != std::string::npos;
        },
        20s))
        << "the program asked for no map\n"
        << quorel_->log();
    strip_ = *strip;
    EXPECT_FALSE(isViewable(x(), strip_)) << "the request was dropped, yet the strip shows";
    dropper->stop();

    x_->startWindowManager(GetParam());
    const auto ready = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return stripOnTop(other.window()); }, 2s))
        << stripState() << " "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 ready)
               .count()
        << " ms after the window manager was ready";
    ASSERT_NO_FATAL_FAILURE(expectMenusDrop(other.window()));
}

INSTANTIATE_TEST_SUITE_P(, DroppedMapRequest, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
