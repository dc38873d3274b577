// Which window system the program starts on, from QUOREL_PLATFORM and what
// the session offers.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/display_choice.h"
#include "support/param_name.h"

namespace quorel {
namespace {

using test::paramName;

struct ChoiceCase {
    const char* rule;
    std::optional<std::string> requested;  // QUOREL_PLATFORM; nothing: unset
    bool x11 = false;                      // an X server answers
    bool layerShell = false;               // a compositor offers the layer shell
    std::optional<DisplayPlatform> expected;
    std::string refusal;       // the line when nothing is chosen
    bool asksX11 = false;      // the X server is asked at all
    bool asksWayland = false;  // the compositor is asked at all
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.rule; }

class DisplayChoiceRules : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoiceRules, ChoosesAndAsksOnlyWhatItNeeds) {
    const ChoiceCase& c = GetParam();
    int x11Asked = 0;
    int waylandAsked = 0;
    const DisplayProbes probes{[&] { return ++x11Asked, c.x11; },
                               [&] { return ++waylandAsked, c.layerShell; }};
    const DisplayChoice choice = chooseDisplayPlatform(c.requested, probes);
    EXPECT_EQ(choice.platform, c.expected);
    EXPECT_EQ(choice.refusal, c.refusal);
    EXPECT_EQ(x11Asked, c.asksX11 ? 1 : 0);
    EXPECT_EQ(waylandAsked, c.asksWayland ? 1 : 0);
}

constexpr auto kX11 = DisplayPlatform::X11;
constexpr auto kWayland = DisplayPlatform::Wayland;
const std::string kNone = kNoDisplayLine;

INSTANTIATE_TEST_SUITE_P(
    Rules, DisplayChoiceRules,
    ::testing::Values(
        ChoiceCase{"a compositor with the layer shell wins over XWayland", std::nullopt, true, true,
                   kWayland, "", false, true},
        ChoiceCase{"a compositor with the layer shell and no X server", std::nullopt, false, true,
                   kWayland, "", false, true},
        ChoiceCase{"a compositor without the layer shell runs on XWayland", std::nullopt, true,
                   false, kX11, "", true, true},
        ChoiceCase{"an X server alone", std::nullopt, true, false, kX11, "", true, true},
        ChoiceCase{"neither", std::nullopt, false, false, std::nullopt, kNone, true, true},
        ChoiceCase{"an empty QUOREL_PLATFORM chooses as unset", std::string(), true, false, kX11,
                   "", true, true},
        ChoiceCase{"x11 asked for never asks the compositor", std::string("x11"), true, true, kX11,
                   "", true, false},
        ChoiceCase{"x11 asked for without an X server", std::string("x11"), false, true,
                   std::nullopt, kNone, true, false},
        ChoiceCase{"wayland asked for never asks the X server", std::string("wayland"), true, true,
                   kWayland, "", false, true},
        ChoiceCase{"wayland asked for without the layer shell", std::string("wayland"), true, false,
                   std::nullopt, kNone, false, true},
        ChoiceCase{"another word is refused and nothing is asked", std::string("xcb"), true, true,
                   std::nullopt, "QUOREL_PLATFORM is \"xcb\"; it can be x11 or wayland", false,
                   false}),
    [](const auto& row) { return paramName(row.param.rule); });

}  // namespace
}  // namespace quorel
