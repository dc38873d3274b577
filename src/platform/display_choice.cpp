#include "platform/display_choice.h"

namespace quorel {

namespace {

DisplayChoice chosen(DisplayPlatform platform) { return DisplayChoice{platform, {}}; }
DisplayChoice none() { return DisplayChoice{std::nullopt, kNoDisplayLine}; }

}  // namespace

DisplayChoice chooseDisplayPlatform(const std::optional<std::string>& requested,
                                    const DisplayProbes& probes) {
    const std::string asked = requested.value_or("");
    if (asked == "x11") return probes.x11Answers() ? chosen(DisplayPlatform::X11) : none();
    if (asked == "wayland")
        return probes.waylandLayerShell() ? chosen(DisplayPlatform::Wayland) : none();
    if (!asked.empty())
        return DisplayChoice{std::nullopt,
                             "QUOREL_PLATFORM is \"" + asked + "\"; it can be x11 or wayland"};
    if (probes.waylandLayerShell()) return chosen(DisplayPlatform::Wayland);
    if (probes.x11Answers()) return chosen(DisplayPlatform::X11);
    return none();
}

}  // namespace quorel
