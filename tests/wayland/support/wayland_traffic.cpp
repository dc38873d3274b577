/*
 * Parses the log that WAYLAND_DEBUG makes a client write and checks the order in which it destroys
 * its objects. Small functions move a position through a line and report a mismatch by an empty
 * result, so text that is not traffic is passed over. A reader takes the lines in order and
 * remembers which role object belongs to which wl_surface, and what was asked for each layer
 * surface until its first commit. It must see the log from the start, because object ids mean
 * something only together with the requests that made them. A second entry point drops the traffic
 * and keeps the rest.
 */
#include "wayland/support/wayland_traffic.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>

namespace quorel::wayland_test {

namespace {

// The requests whose new object gives the wl_surface after it its role.
constexpr std::array<std::string_view, 3> kRoleRequests = {"get_layer_surface", "get_subsurface",
                                                           "get_xdg_surface"};

// Stops at the marks between the parts of a request: @, #, the dot and the bracket. The cast is
// needed because the character functions are undefined for negative values.
bool isNameCharacter(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0 ||
           std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Reads what `at` points to while `accept` takes it, and moves `at` past it.
std::string_view take(std::string_view text, size_t& at, bool (*accept)(char)) {
    const size_t from = at;
    while (at < text.size() && accept(text[at])) ++at;
    // Empty when the first character is not accepted; the callers take that as a mismatch.
    return text.substr(from, at - from);
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Moves the position only on a match, so a caller can try one word and then another from the same
// place. The position may equal the length of the text, where nothing but an empty word fits.
bool expect(std::string_view text, size_t& at, std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
}

// interface@id, as libwayland writes an object (interface#id since 1.23).
struct Object {
    // Both parts are views into the line being read. Whatever has to outlive the line is copied
    // into a std::string.
    std::string_view interface;
    std::string_view id;
};

bool isObjectMark(char c) { return c == '@' || c == '#'; }

std::optional<Object> objectAt(std::string_view text, size_t& at) {
    Object object;
    object.interface = take(text, at, isNameCharacter);
    if (object.interface.empty() || at >= text.size() || !isObjectMark(text[at]))
        return std::nullopt;
    ++at;
    object.id = take(text, at, isDigit);
    if (object.id.empty()) return std::nullopt;
    return object;
}

// A request as its head shows it: "-> interface@id.request(".
struct Request {
    Object target;
    std::string_view name;
    size_t arguments = 0;  // where its arguments begin in the line
};

std::optional<Request> requestAt(std::string_view line, size_t at) {
    Request request;
    const std::optional<Object> target = objectAt(line, at);
    if (!target || !expect(line, at, ".")) return std::nullopt;
    request.target = *target;
    request.name = take(line, at, isNameCharacter);
    if (request.name.empty() || !expect(line, at, "(")) return std::nullopt;
    request.arguments = at;
    return request;
}

// A line of traffic begins with its time: "[1234567.890]".
bool isTraffic(std::string_view line) {
    // libwayland pads short times with spaces after the bracket, so these are skipped before the
    // digits.
    size_t at = 0;
    if (!expect(line, at, "[")) return false;
    while (at < line.size() && line[at] == ' ') ++at;
    return !take(line, at, isDigit).empty() && expect(line, at, ".") &&
           !take(line, at, isDigit).empty() && expect(line, at, "]");
}

// The line without its time, for a description.
std::string shown(std::string_view line) {
    if (isTraffic(line)) line.remove_prefix(line.find(']') + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    constexpr size_t kLongest = 240;
    return std::string(line.substr(0, kLongest));
}

// libwayland's own line at a protocol error: "wl_surface@23: error 2: text",
// "[destroyed object]: error 4: text".
bool isLibwaylandError(std::string_view line) {
    // Looks at each place where the words occur, since a program's own text may hold them earlier
    // in the line.
    for (size_t at = line.find(": error "); at != std::string_view::npos;
         at = line.find(": error ", at + 1)) {
        // Walks back over the id to the mark before it: in "wl_surface@23: error 2" it passes 3
        // and 2 and finds the @. At least one digit is required.
        size_t before = at;
        while (before > 0 && isDigit(line[before - 1])) --before;
        const bool object = before < at && before > 0 && isObjectMark(line[before - 1]);
        const bool unnamed = at > 0 && line[at - 1] == ']';
        // 8 is the length of ": error ". A number and a colon must follow, so "file@2: error in
        // line" is not taken for a protocol error.
        size_t after = at + 8;
        if ((object || unnamed) && !take(line, after, isDigit).empty() && expect(line, after, ":"))
            return true;
    }
    return false;
}

// The numbers a request was sent with ("(0, 1)", "(13)"), nothing when its
// arguments are not all numbers or the line breaks off.
std::optional<std::vector<long>> numbersAt(std::string_view line, size_t at) {
    // The position stands just after the opening bracket. "0, -4)" gives 0 and -4; an empty list,
    // a string or an object gives nothing.
    std::vector<long> numbers;
    for (;;) {
        const bool negative = expect(line, at, "-");
        const std::string_view digits = take(line, at, isDigit);
        if (digits.empty()) return std::nullopt;
        const long value = std::stol(std::string(digits));
        numbers.push_back(negative ? -value : value);
        if (expect(line, at, ")")) return numbers;
        if (!expect(line, at, ", ")) return std::nullopt;
    }
}

// A layer surface being asked for, until its wl_surface's first commit.
struct PendingLayerSurface {
    // The id of the wl_surface, by which its commit is matched; the map's key is the id of the
    // role object instead.
    std::string surface;
    AskedLayerSurface asked;
};

struct Role {
    std::string interface;
    std::string surface;
    std::string made;  // the request that made it, as shown
};

class Reader {
public:
    void read(std::string_view line) {
        // The display is object 1 on every Wayland connection, so its error event can be found by
        // this text, with either mark.
        if (line.find("wl_display@1.error(") != std::string_view::npos ||
            line.find("wl_display#1.error(") != std::string_view::npos) {
            faults_.push_back("the compositor sent a protocol error: " + shown(line));
        } else if (line.find("experienced a fatal error") != std::string_view::npos ||
                   isLibwaylandError(line)) {
            faults_.push_back("the program reported: " + shown(line));
        }
        // One line may hold several requests when output without a line end is mixed with the
        // traffic, so the search goes on after each arrow.
        for (size_t at = line.find("-> "); at != std::string_view::npos;
             at = line.find("-> ", at + 1)) {
            if (const std::optional<Request> request = requestAt(line, at + 3))
                sent(*request, line);
        }
    }

    // Moves the results out, so the reader is spent afterwards; the && makes the caller say so.
    TrafficReading reading() && {
        return TrafficReading{std::move(faults_), rolesMade_, std::move(committed_)};
    }

private:
    // Handles requests in the order they were sent: making a role, setting up a layer surface,
    // committing and destroying. Others change nothing.
    void sent(const Request& request, std::string_view line) {
        if (std::find(kRoleRequests.begin(), kRoleRequests.end(), request.name) !=
            kRoleRequests.end()) {
            size_t at = request.arguments;
            if (!expect(line, at, "new id ")) return;
            const std::optional<Object> role = objectAt(line, at);
            if (!role || !expect(line, at, ", ")) return;
            const std::optional<Object> surface = objectAt(line, at);
            if (!surface || surface->interface != "wl_surface") return;
            // Overwrites an older entry, as libwayland gives the ids of deleted objects out again.
            roles_[std::string(role->id)] =
                Role{std::string(role->interface), std::string(surface->id), shown(line)};
            ++rolesMade_;
            if (request.name == "get_layer_surface") madeLayerSurface(*role, *surface, line, at);
            return;
        }
        if (request.target.interface == "zwlr_layer_surface_v1") {
            // Finds only surfaces that are still pending, so settings changed after the first
            // commit do not alter what is reported.
            const auto pending = layerSurfaces_.find(std::string(request.target.id));
            if (pending != layerSurfaces_.end()) asked(request, line, pending->second.asked);
        }
        if (request.target.interface == "wl_surface" && request.name == "commit") {
            // The first commit moves the surface to the results. Later commits of the same
            // wl_surface find nothing pending and add nothing.
            for (auto pending = layerSurfaces_.begin(); pending != layerSurfaces_.end();) {
                if (pending->second.surface != request.target.id) {
                    ++pending;
                    continue;
                }
                committed_.push_back(pending->second.asked);
                pending = layerSurfaces_.erase(pending);
            }
            return;
        }
        if (request.name != "destroy") return;
        if (request.target.interface == "wl_surface") {
            // A role still listed here was not destroyed before its surface, which is the fault
            // looked for. With zwlr_layer_surface_v1@31 made for wl_surface@23, destroying 23
            // first is reported and destroying 31 first is not. The entry is erased, so it is
            // reported once and a later object with the same id is not blamed.
            for (auto role = roles_.begin(); role != roles_.end();) {
                if (role->second.surface != request.target.id) {
                    ++role;
                    continue;
                }
                faults_.push_back("wl_surface@" + role->second.surface +
                                  " was destroyed before its role object " +
                                  role->second.interface + "@" + role->first + " (made by " +
                                  role->second.made + ")");
                role = roles_.erase(role);
            }
            return;
        }
        const auto role = roles_.find(std::string(request.target.id));
        // Ids are shared by all interfaces, so the interface must fit as well before the role
        // counts as ended.
        if (role != roles_.end() && role->second.interface == request.target.interface)
            roles_.erase(role);
        if (request.target.interface == "zwlr_layer_surface_v1")
            layerSurfaces_.erase(std::string(request.target.id));
    }

    // get_layer_surface(new id zwlr_layer_surface_v1@N, wl_surface@M,
    // wl_output@O or nil, layer, "namespace"), `at` past the wl_surface.
    void madeLayerSurface(const Object& role, const Object& surface, std::string_view line,
                          size_t at) {
        if (!expect(line, at, ", ")) return;
        // A failed try for nil leaves the position alone, so the output object is read from the
        // same place.
        if (!expect(line, at, "nil") && !objectAt(line, at)) return;
        PendingLayerSurface pending{std::string(surface.id), {}};
        if (!expect(line, at, ", ")) return;
        const std::string_view layer = take(line, at, isDigit);
        if (layer.empty() || !expect(line, at, ", \"")) return;
        pending.asked.layer = std::stoi(std::string(layer));
        const size_t end = line.find('"', at);
        if (end == std::string_view::npos) return;
        pending.asked.nameSpace = std::string(line.substr(at, end - at));
        // Stored only when the whole request could be read. A line that breaks off leaves no
        // pending surface, though its role has already been counted.
        layerSurfaces_[std::string(role.id)] = std::move(pending);
    }

    static void asked(const Request& request, std::string_view line, AskedLayerSurface& surface) {
        const std::optional<std::vector<long>> numbers = numbersAt(line, request.arguments);
        if (!numbers) return;
        const std::vector<long>& n = *numbers;
        // The count is checked along with the name, so the indexes below stay within the numbers
        // read.
        if (request.name == "set_size" && n.size() == 2) {
            surface.width = static_cast<int>(n[0]);
            surface.height = static_cast<int>(n[1]);
        } else if (request.name == "set_anchor" && n.size() == 1) {
            surface.anchor = static_cast<unsigned>(n[0]);
        } else if (request.name == "set_margin" && n.size() == 4) {
            surface.marginTop = static_cast<int>(n[0]);
            surface.marginRight = static_cast<int>(n[1]);
            surface.marginBottom = static_cast<int>(n[2]);
            surface.marginLeft = static_cast<int>(n[3]);
        }
    }

    std::map<std::string, Role> roles_;                         // by the role object's id
    std::map<std::string, PendingLayerSurface> layerSurfaces_;  // by the role object's id
    std::vector<AskedLayerSurface> committed_;
    std::vector<std::string> faults_;
    // Counts roles ever made and does not fall when they end, so a caller can tell that there was
    // something to check.
    int rolesMade_ = 0;
};

template <typename Each>
void forEachLine(std::string_view text, Each each) {
    // A last line without a line end is read too, and a text that ends with one gives no extra
    // empty line.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

TrafficReading readTraffic(const std::string& log) {
    // A new reader for each call, so reading a growing log again does not count earlier roles or
    // faults twice.
    Reader reader;
    forEachLine(log, [&](std::string_view line) { reader.read(line); });
    return std::move(reader).reading();
}

std::string withoutTraffic(const std::string& log) {
    std::string own;
    forEachLine(log, [&](std::string_view line) {
        // Only lines that begin with a time are dropped; a line where the program's own text comes
        // first is kept whole. Each kept line gets a line end, also the last one.
        if (isTraffic(line)) return;
        own.append(line);
        own.push_back('\n');
    });
    return own;
}

}  // namespace quorel::wayland_test
