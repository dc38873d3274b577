// A first start on a desktop with a program for each job of the menus'
// rows: every row of the new menus starts the program of its job.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorel::e2e
