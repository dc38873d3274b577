#pragma once
// What a program's Wayland traffic (WAYLAND_DEBUG=client, written to its
// standard error among its own messages) shows of its use of the protocol:
// every protocol error the compositor sent or the program reported, and
// every wl_surface the program destroyed while the surface's role object
// (its layer surface, subsurface or xdg_surface) still lived. The second is
// an error of the protocol's own (wl_surface's defunct_role_object): sway
// 1.10 ends the program's connection for it, sway 1.7 lets it pass, and a
// program that ends right after never reads the error; the traffic shows
// it under every compositor.
//
// libwayland before 1.22 writes one line of traffic in several pieces, so
// the lines of the program's threads may run into each other: a request is
// read wherever its head ("-> interface@id.request(", written at once)
// stands, and a role is followed from the request that made it.

#include <string>
#include <vector>

namespace quorel::wayland_test {

// A layer surface as the program asked for it when it first committed its
// wl_surface after making it: what the compositor lays out first.
struct AskedLayerSurface {
    std::string nameSpace;
    int layer = -1;
    unsigned anchor = 0;
    int width = 0;
    int height = 0;
    int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
};

struct TrafficReading {
    // One description each, in the order they came.
    std::vector<std::string> faults;
    // The role objects the program made (a log without its traffic has none).
    int rolesMade = 0;
    // In the order they were first committed.
    std::vector<AskedLayerSurface> layerSurfaces;
};

TrafficReading readTraffic(const std::string& log);

// `log` without its lines of traffic: the program's own messages.
std::string withoutTraffic(const std::string& log);

}  // namespace quorel::wayland_test
