/*
 * Turns the answers of two probes into a platform or a refusal line. A platform asked for by name
 * is tried alone, with no falling back to the other; without a request Wayland is tried first and
 * X11 second.
 */
#include "platform/display_choice.h"

namespace quorel {

namespace {

DisplayChoice chosen(DisplayPlatform platform) { return DisplayChoice{platform, {}}; }
DisplayChoice none() { return DisplayChoice{std::nullopt, kNoDisplayLine}; }

bool serves(const WaylandOffer& offer) {
    return offer.reached && offer.layerShell && offer.windows;
}

// No platform: the line says what the compositor that answered lacks.
DisplayChoice noneWith(const WaylandOffer& offer) {
    // With several things missing the first one names the refusal: an offer that lacks both the
    // layer shell and the windows gets kNoLayerShellLine.
    if (!offer.reached) return none();
    return DisplayChoice{std::nullopt, offer.layerShell ? kNoWindowsLine : kNoLayerShellLine};
}

}  // namespace

DisplayChoice chooseDisplayPlatform(const std::optional<std::string>& requested,
                                    const DisplayProbes& probes) {
    // A variable set to nothing counts as unset.
    const std::string asked = requested.value_or("");
    if (asked == "x11") return probes.x11Answers() ? chosen(DisplayPlatform::X11) : none();
    if (asked == "wayland") {
        const WaylandOffer offer = probes.wayland();
        return serves(offer) ? chosen(DisplayPlatform::Wayland) : noneWith(offer);
    }
    if (!asked.empty())
        return DisplayChoice{std::nullopt,
                             "QUOREL_PLATFORM is \"" + asked + "\"; it can be x11 or wayland"};
    const WaylandOffer offer = probes.wayland();
    if (serves(offer)) return chosen(DisplayPlatform::Wayland);
    if (probes.x11Answers()) return chosen(DisplayPlatform::X11);
    // Neither serves, so the refusal follows from the Wayland offer already in hand.
    return noneWith(offer);
}

}  // namespace quorel
