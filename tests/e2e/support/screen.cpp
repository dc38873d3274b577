/*
 * Captures the root window with the "import" command, either into a PNG artefact or as one pixel
 * in text form. Each call takes a new capture, limited to 20 s.
 */
#include "e2e/support/screen.h"

#include <iostream>
#include <stdexcept>

#include "e2e/support/artifacts.h"

namespace quorel::e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

std::string screenshot(const XSession& x, const std::string& name) {
    const std::string path = artifactPath(name + ".png");
    x.toolOutput({"import", "-window", "root", path}, 20s);
    std::cout << "screenshot: " << path << std::endl;
    return path;
}

std::optional<Rgb> pixelAt(const XSession& x, int screenX, int screenY) {
    // One pixel as text: "0,0: (0,0,0)  #000000  black".
    const CommandResult result = x.tool(
        {"import", "-window", "root", "-crop",
         "1x1+" + std::to_string(screenX) + "+" + std::to_string(screenY), "-depth", "8", "txt:-"},
        20s);
    if (!result.ok()) return std::nullopt;
    // The search for '#' starts at the first colon, and without a colon it finds nothing. Six hex
    // digits must follow: "#FF8000" is read in pairs as 255, 128 and 0.
    const auto hash = result.output.find('#', result.output.find(':'));
    if (hash == std::string::npos || hash + 7 > result.output.size()) return std::nullopt;
    const auto channel = [&](size_t at) {
        return std::stoi(result.output.substr(hash + 1 + at, 2), nullptr, 16);
    };
    return Rgb{channel(0), channel(2), channel(4)};
}

}  // namespace quorel::e2e
