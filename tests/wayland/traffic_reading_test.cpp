// The reading of a program's Wayland traffic that every scenario on sway
// ends with (wayland_traffic.h), on lines as libwayland 1.21 (Debian 12) and
// 1.23 (Debian 13) write them: a surface destroyed before its role object, a
// protocol error however it shows, and the orders and endings that are none.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "wayland/support/wayland_traffic.h"

namespace quorel::wayland_test {
namespace {

struct TrafficCase {
    const char* name;
    std::string log;
    // What each fault found says, in order, in part.
    std::vector<std::string> faults;
    int rolesMade = 1;
};

void PrintTo(const TrafficCase& row, std::ostream* out) { *out << row.name; }

// A strip's role made and both destroyed, in the protocol's order or not.
const std::string kMade121 =
    "[3546378.179]  -> zwlr_layer_shell_v1@30.get_layer_surface(new id zwlr_layer_surface_v1@34, "
    "wl_surface@32, wl_output@19, 3, \"quorel-strip\")\n";
const std::string kRoleGoes121 = "[3546380.001]  -> zwlr_layer_surface_v1@34.destroy()\n";
const std::string kSurfaceGoes121 = "[3546380.002]  -> wl_surface@32.destroy()\n";
const std::string kMade123 =
    "[3768160.805] {Default Queue}  -> zwlr_layer_shell_v1#38.get_layer_surface(new id "
    "zwlr_layer_surface_v1#42, wl_surface#40, wl_output#23, 3, \"quorel-strip\")\n";
const std::string kRoleGoes123 =
    "[3768170.100] {Default Queue}  -> zwlr_layer_surface_v1#42.destroy()\n";
const std::string kSurfaceGoes123 = "[3768170.101] {Default Queue}  -> wl_surface#40.destroy()\n";

class TrafficReadingTest : public ::testing::TestWithParam<TrafficCase> {};

TEST_P(TrafficReadingTest, FindsTheFaults) {
    const TrafficCase& row = GetParam();
    const TrafficReading reading = readTraffic(row.log);
    EXPECT_EQ(reading.rolesMade, row.rolesMade);
    ASSERT_EQ(reading.faults.size(), row.faults.size()) << ::testing::PrintToString(reading.faults);
    for (size_t i = 0; i < row.faults.size(); ++i)
        EXPECT_NE(reading.faults[i].find(row.faults[i]), std::string::npos) << reading.faults[i];
}

INSTANTIATE_TEST_SUITE_P(
    Logs, TrafficReadingTest,
    ::testing::Values(
        TrafficCase{"RoleFirst121", kMade121 + kRoleGoes121 + kSurfaceGoes121, {}},
        TrafficCase{"RoleFirst123", kMade123 + kRoleGoes123 + kSurfaceGoes123, {}},
        TrafficCase{"SurfaceFirst121",
                    kMade121 + kSurfaceGoes121 + kRoleGoes121,
                    {"wl_surface@32 was destroyed before its role object zwlr_layer_surface_v1@34 "
                     "(made by -> zwlr_layer_shell_v1@30.get_layer_surface"}},
        TrafficCase{
            "SurfaceFirst123",
            kMade123 + kSurfaceGoes123 + kRoleGoes123,
            {"wl_surface@40 was destroyed before its role object zwlr_layer_surface_v1@42"}},
        // A popup's surface as the panel's subsurface; the parent may go first.
        TrafficCase{"SubsurfaceAfterItsParent",
                    "[1.000]  -> wl_subcompositor@9.get_subsurface(new id wl_subsurface@70, "
                    "wl_surface@66, wl_surface@53)\n"
                    "[1.001]  -> wl_surface@53.destroy()\n"
                    "[1.002]  -> wl_subsurface@70.destroy()\n"
                    "[1.003]  -> wl_surface@66.destroy()\n",
                    {}},
        TrafficCase{"SubsurfaceAfterItsSurface",
                    "[1.000]  -> wl_subcompositor@9.get_subsurface(new id wl_subsurface@70, "
                    "wl_surface@66, wl_surface@53)\n"
                    "[1.001]  -> wl_surface@66.destroy()\n",
                    {"wl_surface@66 was destroyed before its role object wl_subsurface@70"}},
        // The ids come again for the next showing, each role gone in time.
        TrafficCase{"IdsMadeAgain",
                    kMade121 + kRoleGoes121 + kSurfaceGoes121 +
                        "[3546381.000]  -> "
                        "wl_compositor@4.create_surface(new id wl_surface@32)\n" +
                        kMade121 + kRoleGoes121 + kSurfaceGoes121,
                    {},
                    2},
        // Before 1.22 the program's threads write a line in pieces, which
        // may run into each other; a request's head is whole.
        TrafficCase{"LinesRunTogether",
                    kMade121 +
                        "[3546379.500] wl_callback@60.done([3546380.001]  -> "
                        "zwlr_layer_surface_v1@34.destroy(12345)\n)\n" +
                        kSurfaceGoes121,
                    {}},
        TrafficCase{"ErrorEvent121",
                    kMade121 + "[3546390.000] wl_display@1.error(wl_surface@32, 4, \"surface was "
                               "destroyed before its role object\")\n",
                    {"the compositor sent a protocol error: wl_display@1.error(wl_surface@32, 4"}},
        TrafficCase{"ErrorEvent123",
                    kMade123 + "[3754666.427] {Display Queue} wl_display#1.error(nil, 4, \"surface "
                               "was destroyed before its role object\")\n"
                               "[destroyed object]: error 4: surface was destroyed before its role "
                               "object\n"
                               "Quorel: The Wayland connection experienced a fatal error: Protocol "
                               "error\n",
                    {"the compositor sent a protocol error: {Display Queue} wl_display#1.error(nil",
                     "the program reported: [destroyed object]: error 4",
                     "the program reported: Quorel: The Wayland connection experienced a fatal"}},
        TrafficCase{"LibwaylandNamesTheObject",
                    kMade121 + "wl_surface@32: error 4: surface was destroyed before its role "
                               "object\n",
                    {"the program reported: wl_surface@32: error 4"}},
        // The compositor that ends breaks the connection: no protocol fault.
        TrafficCase{"CompositorEnded",
                    kMade123 + "Quorel: The Wayland connection broke. Did the Wayland compositor "
                               "die?\n",
                    {}},
        TrafficCase{"NoTraffic", "Quorel: started\n", {}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TrafficReading, TheProgramsOwnLinesStay) {
    EXPECT_EQ(withoutTraffic(kMade123 + "Quorel: The Wayland connection broke.\n" + kMade121),
              "Quorel: The Wayland connection broke.\n");
}

// A layer surface is read as its wl_surface's first commit asks for it: what
// is set after that commit, or for a surface that never commits, is not.
TEST(TrafficReading, LayerSurfacesAsFirstCommitted) {
    for (const bool newer : {false, true}) {
        const std::string at = newer ? "#" : "@";
        const std::string head = newer ? "[2.000] {Default Queue}  -> " : "[2.000]  -> ";
        const std::string role = "zwlr_layer_surface_v1" + at;
        const std::string log =
            (newer ? kMade123 : kMade121) + head + role + (newer ? "42" : "34") +
            ".set_anchor(5)\n" + head + role + (newer ? "42" : "34") + ".set_size(200, 60)\n" +
            head + role + (newer ? "42" : "34") + ".set_margin(1, 0, 0, -24)\n" + head +
            "wl_surface" + at + (newer ? "40" : "32") + ".commit()\n" + head + role +
            (newer ? "42" : "34") + ".set_size(200, 1)\n" + head + "wl_surface" + at +
            (newer ? "40" : "32") + ".commit()\n" +
            "[2.100]  -> zwlr_layer_shell_v1@30.get_layer_surface(new id "
            "zwlr_layer_surface_v1@50, wl_surface@51, nil, 2, \"quorel-menu\")\n";
        const std::vector<AskedLayerSurface> surfaces = readTraffic(log).layerSurfaces;
        ASSERT_EQ(surfaces.size(), 1u) << (newer ? "1.23" : "1.21");
        EXPECT_EQ(surfaces[0].nameSpace, "quorel-strip");
        EXPECT_EQ(surfaces[0].layer, 3);
        EXPECT_EQ(surfaces[0].anchor, 5u);
        EXPECT_EQ(surfaces[0].width, 200);
        EXPECT_EQ(surfaces[0].height, 60);
        EXPECT_EQ(surfaces[0].marginTop, 1);
        EXPECT_EQ(surfaces[0].marginLeft, -24);
    }
}

}  // namespace
}  // namespace quorel::wayland_test
