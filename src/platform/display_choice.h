#pragma once
// Which window system the program shows itself on, chosen at start before
// the toolkit: a Wayland compositor with the layer shell (where the strip
// and the panel place themselves as layer surfaces), else an X server (X11
// desktops, and XWayland where the compositor offers no layer shell), else
// none. QUOREL_PLATFORM=x11 or wayland asks for one of the two.

#include <functional>
#include <optional>
#include <string>

namespace quorel {

enum class DisplayPlatform { X11, Wayland };

// Asked only when the choice needs them, each at most once.
struct DisplayProbes {
    std::function<bool()> x11Answers;         // an X server accepts a connection
    std::function<bool()> waylandLayerShell;  // a compositor offers the layer shell and windows
};

struct DisplayChoice {
    std::optional<DisplayPlatform> platform;
    std::string refusal;  // the line for standard error when there is no platform
};

inline constexpr const char* kNoDisplayLine = "Quorel needs an X11 or Wayland display";

// `requested` is QUOREL_PLATFORM as the environment has it (nothing when unset).
DisplayChoice chooseDisplayPlatform(const std::optional<std::string>& requested,
                                    const DisplayProbes& probes);

}  // namespace quorel
