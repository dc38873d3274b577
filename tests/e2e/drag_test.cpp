// Reordering a menu of the real program by Shift+drag, as a user does it
// with the mouse, read back from QUOREL.INI.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string options = "[OPTIONS]\r\nAbout=0\r\n";

// Menu 1 holding the entries named by the letters, each with its letter in
// lower case as its command.
std::string menuFile(const std::string& letters) {
    std::string bytes = options + "[MENU1]\r\n";
    for (const char letter : letters)
        bytes += std::string(1, letter) + "=" + static_cast<char>(letter - 'A' + 'a') + "\r\n";
    return bytes;
}

// Strip clicked at x = 500: five rows rest at 400, 1. The list's client area
// begins 6 pixels inside the panel; rows are 16 pixels high.
const WindowGeometry fiveRowsAtX500{400, 1, 200, 5 * 16 + 12};
constexpr int rowCentreX = 500;
int rowCentreY(int row) { return 1 + 6 + 16 * row + 8; }

struct Drag {
    int from;
    int onto;
    const char* order;  // the menu afterwards
    friend void PrintTo(const Drag& drag, std::ostream* out) {
        *out << drag.from << " onto " << drag.onto << ": " << drag.order;
    }
};

class ShiftDrag : public SessionTest, public ::testing::WithParamInterface<Drag> {};

TEST_P(ShiftDrag, MovesTheEntryAboveTheRowUnderThePointerAndSaves) {
    const Drag drag = GetParam();
    quorel_ =
        std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menuFile("ABCDE")));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == fiveRowsAtX500; }))
        << "expected menu 1 at rest, " << fiveRowsAtX500 << "; " << panelState(x());

    // The selection follows the pointer, so the press lands on the row it
    // points at and the release on the row it was moved to. The moves go in
    // steps, as a hand moves.
    std::vector<std::string> argv = {"xdotool",
                                     "mousemove",
                                     std::to_string(rowCentreX),
                                     std::to_string(rowCentreY(drag.from)),
                                     "keydown",
                                     "shift",
                                     "mousedown",
                                     "1"};
    const int from = rowCentreY(drag.from), to = rowCentreY(drag.onto);
    for (int step = 1; step <= 4; ++step)
        argv.insert(argv.end(), {"mousemove", std::to_string(rowCentreX),
                                 std::to_string(from + (to - from) * step / 4)});
    argv.insert(argv.end(), {"mouseup", "1", "keyup", "shift"});
    x().toolOutput(argv);

    const std::string expected = menuFile(drag.order);
    waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; });
    const std::string written = quorel_->readConfigFile("QUOREL.INI");
    EXPECT_EQ(written, expected) << "QUOREL.INI:\n" << shown(written);
    // A drag runs nothing: the panel stays where it rests.
    EXPECT_EQ(shownGeometry(x(), panelTitle), fiveRowsAtX500) << panelState(x());
}

INSTANTIATE_TEST_SUITE_P(, ShiftDrag,
                         ::testing::Values(Drag{1, 3, "ACBDE"},   // downwards: above the target
                                           Drag{3, 1, "ADBCE"},   // upwards
                                           Drag{4, 0, "EABCD"}),  // last onto first
                         [](const auto& test) {
                             return "Row" + std::to_string(test.param.from) + "OntoRow" +
                                    std::to_string(test.param.onto);
                         });

}  // namespace
}  // namespace quorel::e2e
