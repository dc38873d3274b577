// The program picker ("Program to run", opened by a command beginning with
// "?") as a user meets it: a path typed into its field, with its completion
// list showing, then Enter stores that path; Esc cancels the whole change.
// Either way nothing of the picker stays on the screen, and the next click
// reaches the panel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

const std::string kPanel = "Quorel menu";
const std::string kPicker = "Program to run";
// The rows' centres on the panel at rest at (400, 1): 1 + 6 + 16 x row + 8.
int rowCentreY(int row) { return 1 + 6 + 16 * row + 8; }

// The program's shown windows other than its strip and its panel.
std::vector<std::string> leftOverWindows(const XSession& x) {
    std::vector<std::string> left;
    for (const WindowId window : programWindows(x)) {
        const auto name = property(x, window, "WM_NAME").value_or("");
        const auto g = geometryOf(x, window);
        const bool strip = name == "\"Quorel\"" && g && g->height == 1;
        if (strip || name == "\"" + kPanel + "\"") continue;
        std::ostringstream text;
        text << hex(window) << " " << name << " ";
        if (g) text << *g;
        left.push_back(text.str());
    }
    return left;
}

class ProgramPicker : public UnderEachWindowManager<SessionTest> {
protected:
    void start() {
        std::string menus = "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\nFirst=first\r\n";
        menus += "Touch=touch " + ran_.file("clicked") + "\r\n";
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }

    // "=" on the first row, its text kept, "?" as its command: the picker.
    void openPicker(OtherProgram& other) {
        activate(x(), other.window());
        click(x(), 500, 0, Button::Left);
        ASSERT_TRUE(waitFor([&] {
            return shownGeometry(x(), kPanel) == WindowGeometry{400, 1, 200, 44};
        })) << panelState(x());
        key(x(), "equal");
        ASSERT_TRUE(waitFor([&] { return focusedDialog(); })) << "no \"Text in menu:\"";
        key(x(), "Return");
        ASSERT_TRUE(waitFor([&] { return focusedDialog(); })) << "no \"Command:\"";
        typeText(x(), "?");
        key(x(), "Return");
        ASSERT_TRUE(waitFor([&] {
            const auto picker = findWindow(x(), kPicker);
            return picker && isActiveAndFocused(x(), *picker);
        })) << "no picker with the keyboard";
    }

    bool focusedDialog() const {
        for (const WindowId window : findWindows(x(), "Quorel"))
            if (isActiveAndFocused(x(), window)) return true;
        return false;
    }

    // The completion list of the picker's field: a shown window of the
    // program beside the picker, the strip and the panel.
    bool completionListShows() const { return leftOverWindows(x()).size() >= 2; }

    // The picker reads a folder's files in the background: a path typed
    // before they are in shows no list until the next letter, as a user
    // then types one.
    void typeUntilTheCompletionListShows(const std::string& path) {
        typeText(x(), path);
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (waitFor([&] { return completionListShows(); }, 2s)) return;
            key(x(), "BackSpace");
            typeText(x(), path.substr(path.size() - 1));
        }
        FAIL() << "no completion list: " << ::testing::PrintToString(leftOverWindows(x()));
    }

    // After the picker went: nothing of it stays, and a click on the second
    // row runs that row.
    void expectNothingLeftAndTheClickReachesThePanel() {
        EXPECT_TRUE(waitFor([&] { return leftOverWindows(x()).empty(); }))
            << ::testing::PrintToString(leftOverWindows(x()));
        ASSERT_TRUE(findWindow(x(), kPanel)) << panelState(x());
        mouseMove(x(), 500, rowCentreY(1));
        click(x(), 500, rowCentreY(1), Button::Left);
        EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(ran_.file("clicked")); }))
            << "the click on the panel's second row ran nothing; "
            << ::testing::PrintToString(leftOverWindows(x()));
    }

    test::TempDir ran_;
};

TEST_P(ProgramPicker, APathTypedWithItsCompletionListShowingThenEnterIsStoredAndLeavesNothing) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openPicker(other));
    ASSERT_NO_FATAL_FAILURE(typeUntilTheCompletionListShows("/usr/bin/tru"));
    typeText(x(), "e");
    key(x(), "Return");
    EXPECT_TRUE(waitFor([&] {
        return quorel_->readConfigFile("QUOREL.INI").find("First=/usr/bin/true\r\n") !=
               std::string::npos;
    })) << quorel_->readConfigFile("QUOREL.INI");
    expectNothingLeftAndTheClickReachesThePanel();
}

TEST_P(ProgramPicker, CancelWithItsCompletionListShowingLeavesTheEntryAndNothingOnTheScreen) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string menuFile = quorel_->readConfigFile("QUOREL.INI");
    ASSERT_NO_FATAL_FAILURE(openPicker(other));
    ASSERT_NO_FATAL_FAILURE(typeUntilTheCompletionListShows("/usr/bin/tru"));
    // The first Esc closes the list, the second, once the user sees the
    // list gone, the picker.
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return !completionListShows(); })) << "Esc left the list";
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), kPicker); })) << "the picker stayed";
    // Cancel in the picker cancels the change: the first row keeps its command.
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), menuFile);
    expectNothingLeftAndTheClickReachesThePanel();
}

TEST_P(ProgramPicker, AFileWhoseNameHoldsALineBreakIsRefusedWithABoxAndTheMenuFileStaysAsItWas) {
    // One program whose name holds a line break, as a script may make it.
    const test::TempDir folder;
    const std::string program = folder.file("run\nme");
    test::writeFile(program, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string menuFile = quorel_->readConfigFile("QUOREL.INI");
    ASSERT_NO_FATAL_FAILURE(openPicker(other));
    // Chosen from the field's completion list: no key types a line break.
    ASSERT_NO_FATAL_FAILURE(typeUntilTheCompletionListShows(folder.path() + "/r"));
    // Return on the list's row takes it and ends the pick.
    key(x(), "Down");
    key(x(), "Return");
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), kPicker); })) << "the picker stayed";
    // The box that says why (its text: tests/widget/real_dialog_edit_test.cpp).
    ASSERT_TRUE(waitFor([&] { return focusedDialog(); }))
        << "no box; the menu file: " << quorel_->readConfigFile("QUOREL.INI");
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), menuFile);
    key(x(), "Return");
    EXPECT_TRUE(waitFor([&] { return !focusedDialog(); })) << "the box stayed";
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), menuFile);
    expectNothingLeftAndTheClickReachesThePanel();
}

INSTANTIATE_TEST_SUITE_P(, ProgramPicker, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
