#pragma once
// What is on the screen: a screenshot kept as an artefact, and single pixels.

#include <optional>
#include <ostream>
#include <string>

#include "e2e/support/x_session.h"

namespace quorel::e2e {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// Saves the whole screen as <artefact directory>/<name>.png, prints the path
// to stdout and returns it. Throws std::runtime_error when it cannot.
std::string screenshot(const XSession& x, const std::string& name);
// The colour of one pixel of the screen, nothing when it cannot be read.
std::optional<Rgb> pixelAt(const XSession& x, int screenX, int screenY);

}  // namespace quorel::e2e
