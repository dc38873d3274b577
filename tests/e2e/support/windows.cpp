/*
 * Answers questions about windows by running xdotool, xwininfo and xprop through XSession::tool
 * and parsing what they print. Searches by title yield ids, which the other queries hand back to
 * the tools as hex text. A tool that exits with a failure, or an absent window, comes back as an
 * empty result or false. Nothing is cached, so a function that makes several calls may see a
 * window vanish between them, and a repeated call sees the new state, which suits polling.
 */
#include "e2e/support/windows.h"

#include <algorithm>
#include <sstream>

namespace quorel::e2e {
namespace {

// xdotool reads --name as a regular expression, so the title is escaped and anchored: "a.b"
// becomes "^a\.b$" and matches neither "axb" nor "a.b 2".
std::string regexExact(const std::string& text) {
    std::string pattern = "^";
    for (char c : text) {
        if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

// The first occurrence of the label counts, and case matters: "Width:" does not hit xwininfo's
// "Border width:" line.
std::optional<std::string> xwininfoField(const std::string& info, const std::string& label) {
    const auto at = info.find(label);
    if (at == std::string::npos) return std::nullopt;
    const auto end = info.find('\n', at);
    // On a last line without a newline, end is npos; the length is then far too large and substr
    // stops at the end of the text.
    return trimmed(info.substr(at + label.size(), end - at - label.size()));
}

std::optional<std::string> windowInfo(const XSession& x, WindowId window) {
    // xwininfo fails for an id that no longer exists, which is how geometryOf and isViewable
    // notice a vanished window.
    const CommandResult result = x.tool({"xwininfo", "-id", hex(window)});
    if (!result.ok()) return std::nullopt;
    return result.output;
}

// The window id (decimal or 0x hex) at the start of text.
WindowId parseId(const std::string& text) { return std::stoul(trimmed(text), nullptr, 0); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const WindowGeometry& g) {
    return out << g.width << "x" << g.height << " at (" << g.x << ", " << g.y << ")";
}

std::string hex(WindowId window) {
    std::ostringstream out;
    out << "0x" << std::hex << window;
    return out.str();
}

std::vector<WindowId> findWindows(const XSession& x, const std::string& title,
                                  Visibility visibility) {
    std::vector<std::string> argv = {"xdotool", "search"};
    if (visibility == Visibility::Viewable) argv.push_back("--onlyvisible");
    argv.insert(argv.end(), {"--name", regexExact(title)});
    // The status is not examined: a search without a match prints no ids, so the loop below adds
    // nothing.
    const CommandResult result = x.tool(argv);  // exit 1: nothing found
    std::vector<WindowId> windows;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!trimmed(line).empty()) windows.push_back(parseId(line));
    return windows;
}

std::optional<WindowId> findWindow(const XSession& x, const std::string& title,
                                   Visibility visibility) {
    const auto windows = findWindows(x, title, visibility);
    if (windows.empty()) return std::nullopt;
    return windows.front();
}

std::optional<WindowGeometry> geometryOf(const XSession& x, WindowId window) {
    const auto info = windowInfo(x, window);
    if (!info) return std::nullopt;
    const auto left = xwininfoField(*info, "Absolute upper-left X:");
    const auto top = xwininfoField(*info, "Absolute upper-left Y:");
    const auto width = xwininfoField(*info, "Width:");
    const auto height = xwininfoField(*info, "Height:");
    if (!left || !top || !width || !height) return std::nullopt;
    return WindowGeometry{std::stoi(*left), std::stoi(*top), std::stoi(*width), std::stoi(*height)};
}

bool isViewable(const XSession& x, WindowId window) {
    const auto info = windowInfo(x, window);
    // A missing field is an empty optional, which equals no string and so counts as not viewable.
    return info && xwininfoField(*info, "Map State:") == "IsViewable";
}

std::optional<WindowGeometry> shownGeometry(const XSession& x, const std::string& title) {
    const auto window = findWindow(x, title, Visibility::Viewable);
    if (!window) return std::nullopt;
    return geometryOf(x, *window);
}

std::optional<std::string> property(const XSession& x, WindowId window, const std::string& name) {
    // With -notype the value follows the name directly, as in WM_CLASS = "quorel", "Quorel", so
    // cutting off the name leaves the separator at the front of rest.
    const CommandResult result = x.tool({"xprop", "-notype", "-id", hex(window), name});
    if (!result.ok()) return std::nullopt;
    const std::string line = trimmed(result.output);
    if (line.compare(0, name.size(), name) != 0) return std::nullopt;
    std::string rest = line.substr(name.size());
    // Tested before the search for "not found", so that a string value containing those words is
    // still returned as a value.
    if (rest.starts_with(" = ")) return trimmed(rest.substr(3));
    if (rest.find("not found") != std::string::npos ||
        rest.find("no such atom") != std::string::npos)
        return std::nullopt;
    // Window properties use a colon instead: "_NET_ACTIVE_WINDOW: window id # 0x400007" gives
    // "window id # 0x400007".
    if (rest.starts_with(":")) return trimmed(rest.substr(1));
    return trimmed(rest);
}

std::vector<std::string> propertyList(const XSession& x, WindowId window, const std::string& name) {
    std::vector<std::string> items;
    auto value = property(x, window, name);
    if (!value) return items;
    // The 12 characters of this prefix stand once, before the first id, so dropping them leaves a
    // plain list such as "0x400007, 0x600003".
    if (value->starts_with("window id # ")) value = value->substr(12);
    std::istringstream parts(*value);
    for (std::string item; std::getline(parts, item, ',');) {
        item = trimmed(item);
        // The size test keeps an item that is a single quote character, both front and back at
        // once, from being cut to a negative length.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        items.push_back(item);
    }
    return items;
}

std::vector<WindowId> stackingOrder(const XSession& x) {
    const CommandResult result = x.tool({"xprop", "-notype", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<WindowId> windows;
    // The ids follow the '#', as in "window id # 0x400007, 0x600003"; output without one means
    // that the property is not set.
    const auto at = result.output.find('#');
    if (!result.ok() || at == std::string::npos) return windows;
    std::istringstream parts(result.output.substr(at + 1));
    for (std::string item; std::getline(parts, item, ',');)
        if (!trimmed(item).empty()) windows.push_back(parseId(item));
    return windows;
}

std::optional<WindowId> activeWindow(const XSession& x) {
    const CommandResult result = x.tool({"xprop", "-notype", "-root", "_NET_ACTIVE_WINDOW"});
    const auto at = result.output.find('#');
    if (!result.ok() || at == std::string::npos) return std::nullopt;
    const WindowId window = parseId(result.output.substr(at + 1));
    // A window manager writes id 0 when no window is active.
    if (window == 0) return std::nullopt;
    return window;
}

std::optional<WindowId> focusedWindow(const XSession& x) {
    const CommandResult result = x.tool({"xdotool", "getwindowfocus"});
    if (!result.ok() || trimmed(result.output).empty()) return std::nullopt;
    return parseId(result.output);
}

bool isActiveAndFocused(const XSession& x, WindowId window) {
    // An empty optional equals no id, so having no active or no focused window gives false. The
    // focus is asked for only when the active window already matches.
    return activeWindow(x) == window && focusedWindow(x) == window;
}

namespace {
// The root's children, the topmost first (as xwininfo lists them).
std::vector<WindowId> rootChildrenTopFirst(const XSession& x) {
    std::vector<WindowId> windows;
    const CommandResult result = x.tool({"xwininfo", "-root", "-children"});
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find_first_not_of(' ');
        // Child lines begin with an id after their indentation; headings and the count of children
        // do not and are skipped.
        if (at == std::string::npos || line.compare(at, 2, "0x") != 0) continue;
        windows.push_back(parseId(line.substr(at)));
    }
    return windows;
}
}  // namespace

// Climbs one parent per turn until the parent is the root. For a client 0x400007 in a frame
// 0x200010, the first turn moves to the frame and the second returns it.
std::optional<WindowId> topLevelOf(const XSession& x, WindowId window) {
    // The limit bounds the number of tool runs; a window not resolved within 16 turns gives
    // nothing.
    for (int depth = 0; depth < 16; ++depth) {
        const CommandResult result = x.tool({"xwininfo", "-children", "-id", hex(window)});
        if (!result.ok()) return std::nullopt;
        const auto idAfter = [&](const std::string& label) -> std::optional<WindowId> {
            const auto at = result.output.find(label);
            if (at == std::string::npos) return std::nullopt;
            // parseId stops at the first character that is not part of the number, so a remark
            // after the id, such as "(the root window)", does no harm.
            return parseId(result.output.substr(at + label.size()));
        };
        const auto root = idAfter("Root window id: ");
        const auto parent = idAfter("Parent window id: ");
        if (!root || !parent) return std::nullopt;
        if (*parent == *root) return window;
        window = *parent;
    }
    return std::nullopt;
}

// Stacking can be compared only among children of the same parent, so both windows are first
// lifted to their ancestors directly below the root.
bool liesAbove(const XSession& x, WindowId upper, WindowId lower) {
    const auto upperTop = topLevelOf(x, upper);
    const auto lowerTop = topLevelOf(x, lower);
    if (!upperTop || !lowerTop) return false;
    const auto order = rootChildrenTopFirst(x);
    const auto upperAt = std::find(order.begin(), order.end(), *upperTop);
    const auto lowerAt = std::find(order.begin(), order.end(), *lowerTop);
    // The list runs from the top down, so the smaller position lies above. A window is not above
    // itself, and one that left the list since its lookup gives false.
    return upperAt != order.end() && lowerAt != order.end() && upperAt < lowerAt;
}

std::optional<WindowId> windowAt(const XSession& x, const std::string& title,
                                 const WindowGeometry& place) {
    for (const WindowId window : findWindows(x, title))
        if (geometryOf(x, window) == place) return window;
    return std::nullopt;
}

std::vector<WindowId> programWindows(const XSession& x) {
    std::vector<WindowId> windows;
    const CommandResult result =
        x.tool({"xdotool", "search", "--onlyvisible", "--class", "quorel"});
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) windows.push_back(std::stoul(line, nullptr, 0));
    return windows;
}

std::vector<WindowGeometry> stripPlaces(const XSession& x) {
    std::vector<WindowGeometry> places;
    // A strip that goes away between the search and its measurement is left out.
    for (const WindowId window : findWindows(x, "Quorel", Visibility::Viewable))
        if (const auto g = geometryOf(x, window)) places.push_back(*g);
    // The search order says nothing about position, hence the sort; strips with equal x come in no
    // particular order.
    std::sort(places.begin(), places.end(),
              [](const WindowGeometry& a, const WindowGeometry& b) { return a.x < b.x; });
    return places;
}

// One strip gives, for example, "strips: 300x40 at (10, 0)"; an empty list gives just "strips:".
std::string describedStrips(const std::vector<WindowGeometry>& places) {
    std::ostringstream text;
    text << "strips:";
    for (const auto& g : places) text << " " << g;
    return text.str();
}

}  // namespace quorel::e2e
