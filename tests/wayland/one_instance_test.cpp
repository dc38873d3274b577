// One instance per session under sway as it ships, XWayland on: sway gives
// every program it starts, key bindings too, its XWayland's DISPLAY beside
// WAYLAND_DISPLAY. The program started without DISPLAY (from a script, a
// service), or with one that names an X server that is gone, is the one
// that a binding's `quorel --menu 1` reaches and that a second `quorel`
// started by sway finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/param_name.h"
#include "support/wait.h"
#include "wayland/support/quorel_on_sway.h"
#include "wayland/support/sway_session.h"

namespace quorel::wayland_test {
namespace {

using test::waitFor;
using namespace std::chrono_literals;

const std::string kMenus = "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nOne=true\r\nTwo=true\r\n";

// A display number no X server of this machine has.
constexpr const char* kGoneDisplay = ":379";

struct Start {
    const char* rule;
    std::vector<std::string> variables;  // set for the program beside the session's
};

void PrintTo(const Start& c, std::ostream* out) { *out << c.rule; }

// What a command that sway started saw and did.
struct SwayCall {
    std::string display;         // its DISPLAY
    std::string waylandDisplay;  // its WAYLAND_DISPLAY
    std::string output;          // its standard output and error
    std::optional<int> status;   // nothing when it did not end within the bound
};

class OneInstanceOnSway : public ::testing::TestWithParam<Start> {
protected:
    void SetUp() override {
        ASSERT_FALSE(std::filesystem::exists(std::string("/tmp/.X11-unix/X") + (kGoneDisplay + 1)))
            << "an X server has the display " << kGoneDisplay;
        sway_ = std::make_unique<SwaySession>(SwayOptions{.xwayland = true});
        const std::string calls = sway_->makeUserFolder("calls");
        script_ = calls + "/call.sh";
        std::ofstream(script_) << "out=$1; shift\n"
                                  "printf '%s\\n%s\\n' \"$DISPLAY\" \"$WAYLAND_DISPLAY\" > "
                                  "\"$out/variables\"\n"
                                  "\"$@\" > \"$out/output\" 2>&1\n"
                                  "echo $? > \"$out/status.part\" && mv \"$out/status.part\" "
                                  "\"$out/status\"\n";
        sway_->giveToUser(script_);
        quorel_ = std::make_unique<QuorelOnSway>(*sway_, kMenus, GetParam().variables);
        ASSERT_TRUE(sway_->waitForLayerSurfaces("quorel-strip", 2))
            << "expected a strip on each output; " << quorel_->log();
    }
    void TearDown() override {
        quorel_.reset();
        sway_.reset();
    }

    // Runs the program with these arguments as sway runs a key binding's
    // command (swaymsg exec), with sway's environment, and waits for its end.
    SwayCall callThroughSway(const std::string& name, const std::vector<std::string>& arguments) {
        const std::string out = sway_->makeUserFolder(name);
        std::string line = "sh " + script_ + " " + out + " " + sway_->quorelBinary();
        for (const std::string& argument : arguments) line += " " + argument;
        const e2e::CommandResult sent = sway_->swaymsg({"exec", line});
        EXPECT_TRUE(sent.ok()) << sent.errors << sent.output;
        SwayCall call;
        if (!waitFor([&] { return std::filesystem::exists(out + "/status"); }, 15s)) return call;
        const std::string variables = test::readFile(out + "/variables");
        const auto end = variables.find('\n');
        call.display = variables.substr(0, end);
        call.waylandDisplay = variables.substr(end + 1, variables.find('\n', end + 1) - end - 1);
        call.output = test::readFile(out + "/output");
        call.status = std::stoi(test::readFile(out + "/status"));
        return call;
    }
    std::size_t surfaces(const std::string& nameSpace) const {
        std::size_t found = 0;
        for (const LoggedLayerSurface& surface : sway_->layerSurfaces())
            if (surface.nameSpace == nameSpace) ++found;
        return found;
    }
    static std::size_t lineCount(const std::string& text) {
        std::size_t lines = 0;
        for (const char c : text) lines += c == '\n';
        return lines;
    }

    std::unique_ptr<SwaySession> sway_;
    std::unique_ptr<QuorelOnSway> quorel_;
    std::string script_;
};

TEST_P(OneInstanceOnSway, ABindingsMenuDropsThePanelAndASecondStartFindsTheFirst) {
    const std::size_t panelsBefore = surfaces("quorel-menu");
    const SwayCall menu = callThroughSway("menu", {"--menu", "1"});
    ASSERT_TRUE(menu.status) << "quorel --menu 1 did not end; " << quorel_->log();
    // What every command of sway as it ships has.
    EXPECT_TRUE(menu.display.starts_with(":")) << "sway gave no DISPLAY: '" << menu.display << "'";
    EXPECT_EQ(menu.waylandDisplay, sway_->socketName());
    EXPECT_EQ(*menu.status, 0) << menu.output;
    EXPECT_EQ(menu.output, "");
    EXPECT_TRUE(sway_->waitForLayerSurfaces("quorel-menu", panelsBefore + 1))
        << "the binding dropped no panel; " << quorel_->log();

    const SwayCall second = callThroughSway("second", {});
    ASSERT_TRUE(second.status) << "the second quorel did not end; " << quorel_->log();
    EXPECT_EQ(*second.status, 0) << second.output;
    EXPECT_NE(second.output.find("already running"), std::string::npos) << second.output;
    EXPECT_EQ(surfaces("quorel-strip"), 2u) << "a second strip was made";
    EXPECT_TRUE(quorel_->process().running()) << quorel_->log();
    EXPECT_LE(lineCount(quorel_->log()), 1u) << quorel_->log();
}

INSTANTIATE_TEST_SUITE_P(, OneInstanceOnSway,
                         ::testing::Values(Start{"started without DISPLAY", {}},
                                           Start{"started with DISPLAY of an X server that is gone",
                                                 {std::string("DISPLAY=") + kGoneDisplay}}),
                         [](const auto& row) { return test::paramName(row.param.rule); });

}  // namespace
}  // namespace quorel::wayland_test
