// A first start on a desktop with a program for each job of the menus'
// rows: every row of the new menus starts the program of its job. And one
// on an X11 desktop whose applications were made for other sessions and
// other desktops: the rows it gets run here.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

using namespace std::chrono_literals;

const std::string panelTitle = "Quorel menu";

struct Row {
    Button button;  // which menu: left 1, right 3
    int index;      // the row, from 0
    std::string program;
};

// The rows of the new menus that run a program, and whose program that is.
const std::vector<Row> programRows = {
    {Button::Left, 0, "terminal.desktop"},   {Button::Right, 0, "software.desktop"},
    {Button::Right, 1, "files.desktop"},     {Button::Right, 2, "printers.desktop"},
    {Button::Right, 4, "terminal.desktop"},  {Button::Right, 5, "calculator.desktop"},
    {Button::Right, 6, "paint.desktop"},     {Button::Right, 7, "writer.desktop"},
    {Button::Right, 8, "editor.desktop"},    {Button::Right, 10, "setup.desktop"},
    {Button::Right, 11, "settings.desktop"}, {Button::Right, 12, "monitor.desktop"},
};

class FirstMenus : public SessionTest {};

TEST_F(FirstMenus, EachRowStartsTheProgramOfItsJob) {
    // The user works in another program when the launcher first starts, and
    // sends the About box of the first start away with a key.
    const OtherProgram other(x());
    quorel_ = std::make_unique<QuorelProcess>(x());
    ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
    ASSERT_TRUE(quorel_->waitForConfigFile("QUOREL.INI")) << quorel_->log();
    ASSERT_TRUE(waitFor([&] { return findWindow(x(), "About Quorel").has_value(); }));
    const auto about = findWindow(x(), "About Quorel");
    ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), *about); }));
    key(x(), "x");
    ASSERT_TRUE(waitFor([&] { return !findWindow(x(), "About Quorel").has_value(); }));
    const test::DesktopFixture desktop = quorel_->desktop();

    for (const Row& row : programRows) {
        SCOPED_TRACE("menu " + std::string(row.button == Button::Left ? "1" : "3") + ", row " +
                     std::to_string(row.index));
        desktop.forgetRuns();
        const int rows = row.button == Button::Left ? 1 : 15;
        click(x(), 500, 0, row.button);
        ASSERT_TRUE(waitFor([&] {
            return shownGeometry(x(), panelTitle) == WindowGeometry{400, 1, 200, rows * 16 + 12};
        })) << panelState(x());
        click(x(), 500, 12 + 16 * row.index, Button::Left);
        EXPECT_TRUE(desktop.waitUntilRan(row.program, 10s)) << quorel_->log();
        EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{row.program});
        ASSERT_TRUE(waitFor([&] { return !findWindow(x(), panelTitle).has_value(); }))
            << panelState(x());
    }
}

// An X11 desktop (openbox, no desktop manager) with foot installed and
// chosen as the system's terminal, xterm beside it, a calculator whose
// entry is of Utility alone, and pcmanfm with its desktop preferences.
TEST_F(FirstMenus, OnX11EachRowGetsAProgramThatRunsHere) {
    const OtherProgram other(x());
    QuorelOptions options;
    options.applications = {};
    options.withVariable("XDG_CURRENT_DESKTOP", "");
    options.prepareHome = [](const std::string& home) {
        test::DesktopFixture desktop(home + "/.desktop", home + "/.config");
        desktop.installOnPath({"foot.desktop", "Foot", "System;TerminalEmulator;", ""}, "foot");
        desktop.installOnPath({"xterm.desktop", "XTerm", "System;TerminalEmulator;", ""}, "xterm");
        desktop.installOnPath({"htop.desktop", "Htop", "System;Monitor;", "Terminal=true\n"},
                              "htop");
        desktop.installOnPath(
            {"galculator.desktop", "Galculator", "Utility;", "GenericName=Calculator\n"},
            "galculator");
        desktop.installOnPath(
            {"pcmanfm.desktop", "File Manager PCManFM", "System;FileManager;", ""}, "pcmanfm");
        desktop.writeEntry("pcmanfm-desktop-pref.desktop",
                           "[Desktop Entry]\nType=Application\nName=Desktop Preferences\n"
                           "Categories=Settings;GTK;DesktopSettings;\n"
                           "Exec=pcmanfm --desktop-pref\nNotShowIn=GNOME;XFCE;KDE;MATE;\n");
        desktop.installOnPath({"obconf.desktop", "Openbox Configuration Manager",
                               "GTK;Settings;DesktopSettings;", ""},
                              "obconf");
        desktop.installOnPath(
            {"lxrandr.desktop", "Monitor Settings", "GTK;Settings;HardwareSettings;", ""},
            "lxrandr");
        // Debian's alternatives link, chosen by foot's package.
        const std::string alternatives = home + "/.desktop/alternatives";
        std::filesystem::create_directories(alternatives);
        std::filesystem::create_symlink(desktop.programFolder() + "/foot",
                                        alternatives + "/x-terminal-emulator");
        std::filesystem::create_symlink(alternatives + "/x-terminal-emulator",
                                        desktop.programFolder() + "/x-terminal-emulator");
    };
    quorel_ = std::make_unique<QuorelProcess>(x(), std::move(options));
    ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
    ASSERT_TRUE(quorel_->waitForConfigFile("QUOREL.INI")) << quorel_->log();
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"),
              "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=xterm\r\n\r\n[MENU3]\r\n"
              "Bestandsbeheer=pcmanfm\r\n_=\r\nMS-Dos=xterm\r\nRekenmachine=galculator\r\n"
              "_=\r\nWindows Setup=lxrandr\r\nConfiguratiescherm=obconf\r\n"
              "Taakoverzicht=xterm -e htop\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n");

    // The terminal row starts the terminal that runs here.
    ASSERT_TRUE(waitFor([&] { return findWindow(x(), "About Quorel").has_value(); }));
    const auto about = findWindow(x(), "About Quorel");
    ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), *about); }));
    key(x(), "x");
    ASSERT_TRUE(waitFor([&] { return !findWindow(x(), "About Quorel").has_value(); }));
    const test::DesktopFixture desktop = quorel_->desktop();
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] {
        return shownGeometry(x(), panelTitle) == WindowGeometry{400, 1, 200, 28};
    })) << panelState(x());
    click(x(), 500, 12, Button::Left);
    EXPECT_TRUE(desktop.waitUntilRan("xterm.desktop", 10s)) << quorel_->log();
    EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{"xterm.desktop"});
}

}  // namespace
}  // namespace quorel::e2e
