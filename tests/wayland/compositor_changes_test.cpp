// The real program native on headless sway while the compositor changes
// under it: an output that comes gets its strip, an output that goes while
// the panel shows on it takes the panel's surface away and the program goes
// on, and a compositor that ends takes the program with it cleanly: one
// line, exit 1, its socket removed. `quorel --quit` ends it with exit 0,
// the panel showing or not. Each scenario fails on a protocol fault in the
// program's Wayland traffic, to its end (quorel_on_sway.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "support/wait.h"
#include "wayland/support/quorel_on_sway.h"
#include "wayland/support/sway_session.h"

namespace quorel::wayland_test {
namespace {

using test::waitFor;
using namespace std::chrono_literals;

const std::string kMenuFile =
    "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nOne=touch ran-one\r\nTwo=touch ran-two\r\n";
constexpr int kTwoRows = 2 * 16 + 12;

class CompositorChanges : public ::testing::Test {
protected:
    void SetUp() override {
        sway_ = std::make_unique<SwaySession>();
        quorel_ = std::make_unique<QuorelOnSway>(*sway_, kMenuFile);
        ASSERT_TRUE(sway_->waitForLayerSurfaces("quorel-strip", 2)) << quorel_->log();
    }
    void TearDown() override {
        quorel_.reset();
        sway_.reset();
    }
    std::string instanceSocket() const {
        return sway_->runtimeFolder() + "/quorel-" + sway_->socketName() + ".socket";
    }
    // A click on the second output's strip drops the panel of two rows there.
    void dropPanelOnSecondOutput() {
        sway_->movePointer(1500, 0);
        const std::optional<QImage> before = sway_->screenshot();
        ASSERT_TRUE(before);
        sway_->click(1500, 0, "left");
        ASSERT_TRUE(waitFor(
            [&] {
                const std::optional<QImage> now = sway_->screenshot();
                return now && differenceBelowStrip(*before, *now, QRect(1024, 0, 1024, 768)) ==
                                  QRect(1400, 1, 200, kTwoRows);
            },
            10s, 50ms))
            << "the panel did not drop on the second output";
    }
    int count(const std::string& nameSpace) const {
        int found = 0;
        for (const LoggedLayerSurface& surface : sway_->layerSurfaces())
            if (surface.nameSpace == nameSpace) ++found;
        return found;
    }
    // No protocol error ended the program's connection.
    void expectConnectionKept() {
        EXPECT_TRUE(quorel_->process().running()) << quorel_->log();
        EXPECT_EQ(quorel_->log().find("Wayland connection"), std::string::npos) << quorel_->log();
    }

    std::unique_ptr<SwaySession> sway_;
    std::unique_ptr<QuorelOnSway> quorel_;
};

TEST_F(CompositorChanges, AnOutputThatComesGetsItsStrip) {
    const e2e::CommandResult made = sway_->swaymsg({"create_output"});
    ASSERT_TRUE(made.ok()) << made.errors << made.output;
    EXPECT_TRUE(sway_->waitForLayerSurfaces("quorel-strip", 3))
        << "no strip on the new output; " << quorel_->log();
    expectConnectionKept();
}

TEST_F(CompositorChanges, AnOutputThatGoesUnderThePanelLeavesTheProgramRunning) {
    ASSERT_NO_FATAL_FAILURE(dropPanelOnSecondOutput());
    const e2e::CommandResult gone = sway_->swaymsg({"output", "HEADLESS-2", "disable"});
    ASSERT_TRUE(gone.ok()) << gone.errors << gone.output;
    // The program is told of the output's end, and its strips and panel
    // follow; give it the moment that takes, then ask whether it still works.
    sway_->movePointer(500, 0);
    sway_->click(500, 0, "left");
    EXPECT_TRUE(waitFor([&] { return count("quorel-menu") >= 2; }))
        << "a click on the remaining output's strip dropped no panel; " << quorel_->log();
    expectConnectionKept();
}

TEST_F(CompositorChanges, ACompositorThatEndsEndsTheProgramAndItsSocket) {
    const std::string socket = instanceSocket();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }))
        << "no instance socket at " << socket;
    sway_->stopCompositor();
    const std::optional<e2e::ExitStatus> status = quorel_->process().waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the program went on without its compositor";
    EXPECT_TRUE(status->exitedWith(1)) << status->describe() << "\n" << quorel_->log();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket was left behind";
    EXPECT_NE(quorel_->log().find("Quorel: The Wayland connection broke"), std::string::npos)
        << quorel_->log();
}

// The user ends the program while it rests (its strips alone) or while the
// panel shows (with the surfaces that catch a click elsewhere): every
// surface goes with the program, in the protocol's order.
struct QuitCase {
    const char* name;
    bool panelShowing;
};
void PrintTo(const QuitCase& row, std::ostream* out) { *out << row.name; }

class QuitOnSway : public CompositorChanges, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitOnSway, QuitEndsTheProgramAndItsSocket) {
    const std::string socket = instanceSocket();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }))
        << "no instance socket at " << socket;
    if (GetParam().panelShowing) {
        ASSERT_NO_FATAL_FAILURE(dropPanelOnSecondOutput());
    }
    const std::optional<e2e::ExitStatus> ended = quorel_->quit();
    ASSERT_TRUE(ended.has_value()) << "quorel --quit was refused; " << quorel_->log();
    EXPECT_TRUE(ended->exitedWith(0)) << ended->describe() << "\n" << quorel_->log();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket was left behind";
}

INSTANTIATE_TEST_SUITE_P(States, QuitOnSway,
                         ::testing::Values(QuitCase{"AtRest", false},
                                           QuitCase{"WhileThePanelShows", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorel::wayland_test
