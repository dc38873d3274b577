// The keyboard goes back to the program it was taken from. Another program's
// window (one that records the keys it receives) has the focus; the launcher
// takes the keyboard (a key binding's --menu, a click on the strip, the About
// box at start) and gives it up (Esc, a pick of a program that maps no
// window, a key on the box, a dialog chain ended with Esc on the panel): the
// other window is focused again and what the user types next reaches it, not
// the strip. Under each window manager the program is tested with.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "e2e/support/typist.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";

std::string menusWith(const std::string& about) {
    return "[OPTIONS]\r\nAbout=" + about +
           "\r\nAutoLoad=0\r\nSpeed=50\r\n[MENU1]\r\nQuiet=true\r\nHello=xmessage hello\r\n";
}

// How the launcher takes the keyboard and gives it up again.
enum class Road { MenuEsc, MenuPickOfProgramWithoutWindow, ClickEsc, AboutKey, DialogChainEsc };

struct Case {
    std::string rule;
    Road road;
    WindowManager windowManager;
    friend void PrintTo(const Case& row, std::ostream* out) { *out << row.rule; }
};

class KeyboardReturn : public SessionTest, public ::testing::WithParamInterface<Case> {
protected:
    WindowManager windowManager() const override { return GetParam().windowManager; }

    void start(const std::string& about) {
        quorel_ =
            std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menusWith(about)));
        ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
    }
    bool panelShown() const {
        return findWindow(x(), panelTitle, Visibility::Viewable).has_value();
    }
    void waitForPanel() {
        ASSERT_TRUE(waitFor([&] {
            return shownGeometry(x(), panelTitle).has_value() && isActiveAndFocusedPanel();
        })) << "the panel did not show with the keyboard; "
            << panelState(x());
    }
    bool isActiveAndFocusedPanel() const {
        const auto panel = findWindow(x(), panelTitle, Visibility::Viewable);
        return panel && focusedWindow(x()) == panel;
    }
    // Enter picks the first row, "Quiet" (true: a program that maps no window).
    void pickFirstRow() { key(x(), "Return"); }
    // The program's input dialog: captioned "Quorel" like the strip, but a
    // managed dialog window.
    std::optional<WindowId> inputDialog() const {
        for (const WindowId window : findWindows(x(), "Quorel", Visibility::Viewable)) {
            const auto types = propertyList(x(), window, "_NET_WM_WINDOW_TYPE");
            if (std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") != types.end())
                return window;
        }
        return std::nullopt;
    }
};

TEST_P(KeyboardReturn, GoesBackToTheWindowItCameFromAndTypingReachesIt) {
    const Case& row = GetParam();
    const bool about = row.road == Road::AboutKey;
    std::unique_ptr<Typist> typist;
    if (about) {
        // The other program is focused before the launcher starts.
        typist = std::make_unique<Typist>(x());
        ASSERT_NO_FATAL_FAILURE(start("1"));
        ASSERT_TRUE(waitFor([&] {
            return findWindow(x(), "About Quorel", Visibility::Viewable).has_value();
        })) << quorel_->log();
        ASSERT_TRUE(waitFor([&] {
            const auto box = findWindow(x(), "About Quorel", Visibility::Viewable);
            return box && focusedWindow(x()) == box;
        })) << "the About box did not take the keyboard";
        key(x(), "space");
        ASSERT_TRUE(
            waitFor([&] { return !findWindow(x(), "About Quorel", Visibility::Viewable); }));
    } else {
        ASSERT_NO_FATAL_FAILURE(start("0"));
        typist = std::make_unique<Typist>(x());
        switch (row.road) {
            case Road::MenuEsc:
            case Road::MenuPickOfProgramWithoutWindow:
            case Road::DialogChainEsc:
                ASSERT_TRUE(quorel_->command({"--menu", "1"}).ok());
                break;
            case Road::ClickEsc:
                click(x(), 500, 0, Button::Left);
                break;
            case Road::AboutKey:
                break;
        }
        ASSERT_NO_FATAL_FAILURE(waitForPanel());
        if (row.road == Road::DialogChainEsc) {
            // "=" asks "Text in menu:" then "Command:"; both are taken as
            // they stand, and the panel has the keyboard again.
            typeText(x(), "=");
            WindowId previous = 0;
            for (int dialog = 0; dialog < 2; ++dialog) {
                std::optional<WindowId> shown;
                ASSERT_TRUE(waitFor([&] {
                    shown = inputDialog();
                    return shown && *shown != previous && isActiveAndFocused(x(), *shown);
                })) << "no input dialog has the keyboard";
                key(x(), "Return");
                ASSERT_TRUE(waitFor([&] { return !isViewable(x(), *shown); }));
                previous = *shown;
            }
            ASSERT_TRUE(waitFor([&] { return isActiveAndFocusedPanel(); }))
                << "the panel did not get the keyboard back after the dialogs; " << panelState(x());
        }
        if (row.road == Road::MenuPickOfProgramWithoutWindow)
            pickFirstRow();
        else
            key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return !panelShown(); })) << panelState(x());
    }

    EXPECT_TRUE(waitFor([&] { return isActiveAndFocused(x(), typist->window()); }))
        << "the focus is on " << hex(focusedWindow(x()).value_or(0)) << ", the active window "
        << hex(activeWindow(x()).value_or(0)) << ", not the other program's "
        << hex(typist->window());
    typeText(x(), "ls 2");
    EXPECT_TRUE(waitFor([&] { return typist->typed() == "ls 2"; }))
        << "the other program received \"" << typist->typed() << "\"";
    EXPECT_FALSE(panelShown()) << "the typed 2 dropped a menu: " << panelState(x());
}

std::vector<Case> cases() {
    std::vector<Case> all;
    const std::pair<const char*, Road> roads[] = {
        {"menu then Esc", Road::MenuEsc},
        {"menu then a pick of a program that maps no window", Road::MenuPickOfProgramWithoutWindow},
        {"a click on the strip then Esc", Road::ClickEsc},
        {"the About box at start closed by a key", Road::AboutKey},
        {"the dialogs of eq then Esc on the panel", Road::DialogChainEsc},
    };
    for (const WindowManager wm : testedWindowManagers())
        for (const auto& [rule, road] : roads)
            all.push_back(Case{std::string(rule) + " under " + nameOf(wm), road, wm});
    return all;
}

INSTANTIATE_TEST_SUITE_P(, KeyboardReturn, ::testing::ValuesIn(cases()),
                         [](const auto& row) { return test::paramName(row.param.rule); });

}  // namespace
}  // namespace quorel::e2e
