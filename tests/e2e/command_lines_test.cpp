// Command lines on the real program: a program picked through the real file
// dialog from a folder whose name the shell would read, stored and run; and
// what a launched program is given: its start folder, PWD, and none of the
// launcher's own settings for its toolkit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "platform/command_words.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string options = "[OPTIONS]\r\nAbout=0\r\n";
const WindowGeometry oneRowAtX500{400, 1, 200, 28};
const int row0CentreY = 1 + 6 + 8;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::optional<WindowId> dialogTitled(const XSession& x, const std::string& title) {
    for (const WindowId window : findWindows(x, title, Visibility::Viewable)) {
        const auto types = propertyList(x, window, "_NET_WM_WINDOW_TYPE");
        for (const std::string& type : types)
            if (type == "_NET_WM_WINDOW_TYPE_DIALOG") return window;
    }
    return std::nullopt;
}

class CommandLines : public SessionTest {
protected:
    void start(const std::string& quorelIni) {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(quorelIni));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }

    // Waits for a dialog of that title, other than `previous`, to have the focus.
    WindowId waitForDialog(const std::string& title, WindowId previous = 0) {
        std::optional<WindowId> dialog;
        if (!waitFor([&] {
                dialog = dialogTitled(x(), title);
                return dialog && *dialog != previous && isActiveAndFocused(x(), *dialog);
            })) {
            ADD_FAILURE() << "no dialog \"" << title << "\" with the focus\n" << quorel_->log();
            return 0;
        }
        return *dialog;
    }

    void answer(WindowId dialog, const std::string& text) {
        typeText(x(), text);
        key(x(), "Return");
        // A completion list the file dialog opened over its field takes the
        // first Return; then a second one confirms.
        if (!waitFor([&] { return !isViewable(x(), dialog); }, 2s)) key(x(), "Return");
        ASSERT_TRUE(waitFor([&] { return !isViewable(x(), dialog); }))
            << "the dialog " << hex(dialog) << " is still shown after Return";
    }

    // A program that writes where it runs: its physical folder, $PWD and
    // whether QT_QPA_PLATFORM reached it.
    void writeProbe(const std::string& path) {
        test::writeFile(path,
                        "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$PWD\" "
                        "\"${QT_QPA_PLATFORM-unset}\"; } > " +
                            work_.file("part") + " && mv " + work_.file("part") + " " +
                            work_.file("ran") + "\n");
        ::chmod(path.c_str(), 0755);
    }

    std::vector<std::string> ran() {
        if (!waitFor([&] { return test::exists(work_.file("ran")); })) return {};
        return linesOf(test::readFile(work_.file("ran")));
    }

    void waitForThePanelAtRest() {
        ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == oneRowAtX500; }))
            << "expected the panel at rest, " << oneRowAtX500 << "; " << panelState(x());
    }

    test::TempDir work_;
};

TEST_F(CommandLines, AProgramPickedFromAFolderWithASemicolonAndABlankRunsThere) {
    const std::string folder = work_.file("tools; touch INJECTED");
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/run me";
    writeProbe(program);
    ASSERT_NO_FATAL_FAILURE(start(options));
    OtherProgram other(x());  // the desktop in use before the launcher is

    // The first entry of the empty menu 2, its command picked with "?".
    click(x(), 500, 0, Button::Middle);
    const WindowId text = waitForDialog("Quorel");
    ASSERT_NE(text, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(text, "Run"));
    const WindowId command = waitForDialog("Quorel", text);
    ASSERT_NE(command, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(command, "?"));
    const WindowId picker = waitForDialog("Program to run");
    ASSERT_NE(picker, 0u);
    screenshot(x(), "program-picker");
    ASSERT_NO_FATAL_FAILURE(answer(picker, program));

    // Quoted for the shell; the menu file keeps the quotes inside its own pair.
    const std::string expected = options + "[MENU2]\r\nRun=\"'" + program + "'\"\r\n";
    EXPECT_TRUE(waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; }))
        << shown(quorel_->readConfigFile("QUOREL.INI"));
    ASSERT_NO_FATAL_FAILURE(waitForThePanelAtRest());

    click(x(), 500, row0CentreY, Button::Left);
    const std::vector<std::string> lines = ran();
    ASSERT_EQ(lines.size(), 3u) << "the picked program did not run\n" << quorel_->log();
    const std::string canonicalFolder = std::filesystem::canonical(folder).string();
    EXPECT_EQ(lines[0], canonicalFolder);
    EXPECT_EQ(lines[1], canonicalFolder) << "PWD";
    EXPECT_FALSE(test::exists(work_.file("INJECTED")));
    EXPECT_FALSE(test::exists(quorel_->home() + "/INJECTED"));
    EXPECT_FALSE(test::exists(folder + "/INJECTED"));
    EXPECT_FALSE(findWindow(x(), panelTitle)) << "the panel came back: the start failed";
}

TEST_F(CommandLines, AProgramWithNoFolderStartsAtHomeWithPwdAndWithoutTheLaunchersQtPlatform) {
    // The launcher itself was started without QT_QPA_PLATFORM (the session's
    // environment unsets it) and runs on xcb all the same.
    ASSERT_NO_FATAL_FAILURE(start(options + "[MENU1]\r\nEnv=sh ~/env.sh\r\n"));
    writeProbe(quorel_->home() + "/env.sh");
    OtherProgram other(x());

    click(x(), 500, 0, Button::Left);
    ASSERT_NO_FATAL_FAILURE(waitForThePanelAtRest());
    click(x(), 500, row0CentreY, Button::Left);

    const std::vector<std::string> lines = ran();
    ASSERT_EQ(lines.size(), 3u) << "the probe did not run\n" << quorel_->log();
    const std::string home = std::filesystem::canonical(quorel_->home()).string();
    EXPECT_EQ(lines[0], home) << "the start folder";
    EXPECT_EQ(lines[1], home) << "PWD";
    EXPECT_EQ(lines[2], "unset") << "QT_QPA_PLATFORM reached the launched program";
}

// The box of a line that cannot be read, with another program's window
// focused before the launcher was used: the panel that comes back after it
// keeps the focus under each window manager.
class UnreadableLine : public UnderEachWindowManager<CommandLines> {};

TEST_P(UnreadableLine, IsSaidSoAndLoggedAndThePanelComesBackWithTheFocus) {
    ASSERT_NO_FATAL_FAILURE(start(options + "[MENU1]\r\nBob=touch Bob's.txt\r\n"));
    OtherProgram other(x());
    click(x(), 500, 0, Button::Left);
    ASSERT_NO_FATAL_FAILURE(waitForThePanelAtRest());
    click(x(), 500, row0CentreY, Button::Left);

    const WindowId box = waitForDialog("Quorel");
    ASSERT_NE(box, 0u);
    screenshot(x(), "unbalanced-quote");
    EXPECT_FALSE(findWindow(x(), panelTitle)) << "the panel came back before the box";
    key(x(), "Return");
    ASSERT_TRUE(waitFor([&] { return !isViewable(x(), box); }));
    // The panel comes back with the focus, and keeps it: the other program,
    // focused before, does not take it back.
    ASSERT_NO_FATAL_FAILURE(waitForThePanelAtRest());
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(shownGeometry(x(), panelTitle), oneRowAtX500) << panelState(x());
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), panelTitle); }))
        << "Esc did not reach the panel; " << panelState(x());
    EXPECT_TRUE(waitFor([&] {
        return quorel_->log().find(
                   "quorel: not started: touch Bob's.txt: The command line has an unbalanced "
                   "quote\n") != std::string::npos;
    })) << quorel_->log();
    EXPECT_FALSE(test::exists(quorel_->home() + "/Bob's.txt"));
    EXPECT_FALSE(test::exists(quorel_->home() + "/Bobs.txt"));
}

INSTANTIATE_TEST_SUITE_P(, UnreadableLine, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
