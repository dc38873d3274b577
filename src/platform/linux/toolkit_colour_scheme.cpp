/*
 * Decides between light and dark from the text of two settings files. A small key file reader
 * picks single values out of the text, one function for each toolkit turns its values into a
 * scheme, and toolkitColourScheme orders the two by desktop and falls back to the second when the
 * first gives no preference. The parsing functions take text rather than paths, so they touch no
 * files themselves.
 */
#include "platform/linux/toolkit_colour_scheme.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/linux/system_services.h"

namespace quorel::os {

namespace {

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char may hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The value of `key` in `section` of a key file (GLib's and KDE's format:
// "[Section]" lines, "key=value" lines, "#" and ";" comments); the last one
// wins, as both toolkits read it.
std::optional<std::string> keyFileValue(const std::string& text, const std::string& section,
                                        const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    std::string current;
    std::optional<std::string> found;
    while (std::getline(lines, line)) {
        const std::string l = trimmed(line);
        if (l.empty() || l.front() == '#' || l.front() == ';') continue;
        if (l.front() == '[') {
            const auto close = l.find(']');
            // A header without its closing bracket resets the section to empty, so the keys after
            // it are not counted to the section before.
            current = close == std::string::npos ? std::string() : l.substr(1, close - 1);
            continue;
        }
        // Splitting at the first '=' keeps later ones in the value: "a=b=c" gives key "a" and
        // value "b=c".
        const auto equals = l.find('=');
        if (current != section || equals == std::string::npos) continue;
        if (trimmed(std::string_view(l).substr(0, equals)) == key)
            found = trimmed(std::string_view(l).substr(equals + 1));
    }
    return found;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as empty text, in which no key is found, so it ends as no
    // preference.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ColourScheme gtkSettingsScheme(const std::string& text) {
    const std::optional<std::string> preferDark =
        keyFileValue(text, "Settings", "gtk-application-prefer-dark-theme");
    const std::optional<std::string> theme = keyFileValue(text, "Settings", "gtk-theme-name");
    const bool darkTheme = theme && endsWith(lower(*theme), "-dark");
    // The switch decides first, but its off value does not overrule a dark theme: 0 with
    // "Adwaita-dark" is still dark. Off without a theme name is light. Any other value, such as
    // "yes", is passed over and the theme name alone decides.
    if (preferDark) {
        const std::string v = lower(*preferDark);
        if (v == "1" || v == "true") return ColourScheme::Dark;
        if (v == "0" || v == "false") return darkTheme ? ColourScheme::Dark : ColourScheme::Light;
    }
    if (darkTheme) return ColourScheme::Dark;
    return theme ? ColourScheme::Light : ColourScheme::NoPreference;
}

ColourScheme kdeGlobalsScheme(const std::string& text) {
    if (const auto background = keyFileValue(text, "Colors:Window", "BackgroundNormal")) {
        int rgb[3] = {0, 0, 0};
        std::istringstream parts(*background);
        std::string part;
        int n = 0;
        while (n < 3 && std::getline(parts, part, ',')) rgb[n++] = std::atoi(part.c_str());
        // Fewer than three parts, as in "35,38", give no colour, and the scheme's name is tried
        // instead.
        if (n == 3) {
            // Rec. 601 luma, as Qt's own lightness test of a palette weighs it.
            const int luma = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
            // For 35,38,41 the sum is 10465 + 22306 + 4674 = 37445, so luma is 37 and the scheme
            // dark; 239,240,241 gives 239, which is light.
            return luma < 128 ? ColourScheme::Dark : ColourScheme::Light;
        }
    }
    if (const auto name = keyFileValue(text, "General", "ColorScheme"); name && !name->empty())
        return lower(*name).find("dark") != std::string::npos ? ColourScheme::Dark
                                                              : ColourScheme::Light;
    return ColourScheme::NoPreference;
}

ColourScheme toolkitColourScheme(const std::string& configHome, const std::string& currentDesktop) {
    const std::filesystem::path home(configHome);
    const auto gtk = [&] { return gtkSettingsScheme(readText(home / "gtk-3.0" / "settings.ini")); };
    const auto kde = [&] { return kdeGlobalsScheme(readText(home / "kdeglobals")); };
    // A search within the lowered text, so KDE is also found in a list such as "X:KDE".
    const bool onKde = lower(currentDesktop).find("kde") != std::string::npos;
    const ColourScheme first = onKde ? kde() : gtk();
    if (first != ColourScheme::NoPreference) return first;
    // The second file is read only when the first stated nothing.
    return onKde ? gtk() : kde();
}

// An unset desktop is passed as empty text, which puts GTK's file first. Failure from the home
// folder lookup passes through to the caller.
ColourScheme toolkitColourScheme() {
    // The autostart folder lies in the configuration folder, by the same XDG rule.
    const std::string configHome = std::filesystem::path(autostartDirectory()).parent_path();
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return toolkitColourScheme(configHome, desktop != nullptr ? desktop : "");
}

}  // namespace quorel::os
