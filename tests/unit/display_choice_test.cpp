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
    WaylandOffer compositor;               // what the session's compositor offers
    std::optional<DisplayPlatform> expected;
    std::string refusal;       // the line when nothing is chosen
    bool asksX11 = false;      // the X server is asked at all
    bool asksWayland = false;  // the compositor is asked at all
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChoiceCase; a failing row then prints its rule instead of the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.rule; }

class DisplayChoiceRules : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoiceRules, ChoosesAndAsksOnlyWhatItNeeds) {
    const ChoiceCase& c = GetParam();
    int x11Asked = 0;
    int waylandAsked = 0;
    // The comma operator counts the call first and then returns the row's answer. The counters are
    // captured by reference, so they must outlive the probes.
    const DisplayProbes probes{[&] { return ++x11Asked, c.x11; },
                               [&] { return ++waylandAsked, c.compositor; }};
    const DisplayChoice choice = chooseDisplayPlatform(c.requested, probes);
    EXPECT_EQ(choice.platform, c.expected);
    EXPECT_EQ(choice.refusal, c.refusal);
    // The counts are compared exactly: a needless question fails the row, and so does asking the
    // same probe twice.
    EXPECT_EQ(x11Asked, c.asksX11 ? 1 : 0);
    EXPECT_EQ(waylandAsked, c.asksWayland ? 1 : 0);
}

constexpr auto kX11 = DisplayPlatform::X11;
constexpr auto kWayland = DisplayPlatform::Wayland;
const std::string kNone = kNoDisplayLine;
// The three flags are, in order, a compositor that answers, its layer shell and its xdg_wm_base;
// the two partial offers below each clear one of the last two.
constexpr WaylandOffer kLayerShell{true, true, true};
constexpr WaylandOffer kNoCompositor{};
constexpr WaylandOffer kWithoutLayerShell{true, false, true};  // weston, GNOME's mutter
constexpr WaylandOffer kWithoutWindows{true, true, false};

// With no request the compositor is asked first: a full offer settles it with the X server unasked
// (counts 0 and 1), while an offer lacking the layer shell moves on to X11 (counts 1 and 1). A
// named platform never falls back: "x11" without an X server is refused although kLayerShell is on
// offer. Each rule also becomes the test's name through paramName, so two rules must not reduce to
// the same name.
INSTANTIATE_TEST_SUITE_P(
    Rules, DisplayChoiceRules,
    ::testing::Values(
        ChoiceCase{"a compositor with the layer shell wins over XWayland", std::nullopt, true,
                   kLayerShell, kWayland, "", false, true},
        ChoiceCase{"a compositor with the layer shell and no X server", std::nullopt, false,
                   kLayerShell, kWayland, "", false, true},
        ChoiceCase{"a compositor without the layer shell runs on XWayland", std::nullopt, true,
                   kWithoutLayerShell, kX11, "", true, true},
        ChoiceCase{"an X server alone", std::nullopt, true, kNoCompositor, kX11, "", true, true},
        ChoiceCase{"neither", std::nullopt, false, kNoCompositor, std::nullopt, kNone, true, true},
        ChoiceCase{"a compositor without the layer shell and no X server says what it lacks",
                   std::nullopt, false, kWithoutLayerShell, std::nullopt, kNoLayerShellLine, true,
                   true},
        ChoiceCase{"a compositor without xdg_wm_base and no X server says what it lacks",
                   std::nullopt, false, kWithoutWindows, std::nullopt, kNoWindowsLine, true, true},
        ChoiceCase{"an empty QUOREL_PLATFORM chooses as unset", std::string(), true, kNoCompositor,
                   kX11, "", true, true},
        ChoiceCase{"x11 asked for never asks the compositor", std::string("x11"), true, kLayerShell,
                   kX11, "", true, false},
        ChoiceCase{"x11 asked for without an X server", std::string("x11"), false, kLayerShell,
                   std::nullopt, kNone, true, false},
        ChoiceCase{"wayland asked for never asks the X server", std::string("wayland"), true,
                   kLayerShell, kWayland, "", false, true},
        ChoiceCase{"wayland asked for without a compositor", std::string("wayland"), true,
                   kNoCompositor, std::nullopt, kNone, false, true},
        ChoiceCase{"wayland asked for without the layer shell says so", std::string("wayland"),
                   true, kWithoutLayerShell, std::nullopt, kNoLayerShellLine, false, true},
        ChoiceCase{"another word is refused and nothing is asked", std::string("xcb"), true,
                   kLayerShell, std::nullopt,
                   "QUOREL_PLATFORM is \"xcb\"; it can be x11 or wayland", false, false}),
    [](const auto& row) { return paramName(row.param.rule); });

}  // namespace
}  // namespace quorel
