/*
 * Recognises the command lines that can be answered by one message to the running instance, sends
 * that message and turns the outcome into an exit status. clientRequest() reads the words without
 * the toolkit, and askInstance() then finds the socket's path, sends once and reports. Finding the
 * paths, sending within a time bound and reporting are separate functions because a starting
 * instance uses them as well, in claimInstance().
 */
#include "app/instance_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

namespace quorel {

namespace {

using namespace std::chrono_literals;
using os::Request;
using os::SendResult;

// Long enough for a busy instance to answer, or for one that is still
// starting to begin listening.
constexpr auto kAnswerBound = 5s;

// Exactly one character is accepted, so an empty text, "4" and "01" all give nothing.
std::optional<int> menuNumber(std::string_view text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '3') return text[0] - '0';
    return std::nullopt;
}

// "--name" or "-name" (the resident reads single-dash words as long options).
std::optional<std::string_view> optionName(std::string_view word) {
    // The two dashes are tested first: "--quit" also starts with one dash and would otherwise
    // yield "-quit". A dash with a single letter, such as "-h", is left to the resident program.
    if (word.starts_with("--")) return word.substr(2);
    if (word.starts_with("-") && word.size() > 2) return word.substr(1);
    return std::nullopt;
}

}  // namespace

std::optional<os::InstancePaths> instanceChannelPaths(std::string& why) {
    try {
        const os::RuntimeFolder folder = os::runtimeFolder();
        if (!folder.warning.empty()) reportOnStandardError(folder.warning, 0);
        return os::instancePaths(folder.path, os::sessionName());
    } catch (const std::exception& failure) {
        why = failure.what();
        return std::nullopt;
    }
}

int reportOnStandardError(const std::string& message, int status) {
    std::fprintf(stderr, "quorel: %s\n", message.c_str());
    return status;
}

SendResult sendWithinBound(const os::InstancePaths& paths, const Request& request,
                           bool waitForListening) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left can be zero or negative by now, so the call is given at least 1 ms.
        SendResult result = os::sendRequest(paths.socket, request, std::max(left, 1ms));
        // Only NoInstance is tried again, and only for a caller that waits; any other outcome is
        // final. `left` was taken before the send, so one last attempt is still made once the
        // bound has run out.
        if (!waitForListening || result.kind != SendResult::Kind::NoInstance || left <= 0ms)
            return result;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<os::Request> clientRequest(int argc, const char* const* argv) {
    // argc counts the program's name: 2 is one word ("--quit", "--menu=2"), 3 is an option and its
    // value ("--menu 2").
    if (argc < 2 || argc > 3) return std::nullopt;
    const std::optional<std::string_view> name = optionName(argv[1]);
    if (!name) return std::nullopt;
    if (argc == 2 && *name == "quit") return Request{Request::Kind::Quit, 0};
    std::optional<int> menu;
    if (argc == 3 && *name == "menu") menu = menuNumber(argv[2]);
    // "menu=" is five characters long, so "menu=2" leaves "2".
    if (argc == 2 && name->starts_with("menu=")) menu = menuNumber(name->substr(5));
    if (!menu) return std::nullopt;
    return Request{Request::Kind::Menu, *menu};
}

int askInstance(const os::Request& request) {
    std::string why;
    const std::optional<os::InstancePaths> paths = instanceChannelPaths(why);
    if (!paths) return reportOnStandardError(why, 1);
    const std::string display = os::sessionName();
    // Sent without waiting for a listener: a key press with no instance running is reported at
    // once.
    const SendResult result = sendWithinBound(*paths, request, false);
    switch (result.kind) {
        case SendResult::Kind::Answered:
            if (result.answer == "ok") return 0;
            return reportOnStandardError("Quorel on display " + display +
                                             " is busy with a dialog or a menu; nothing was done",
                                         1);
        case SendResult::Kind::NoInstance:
            return reportOnStandardError(
                "Quorel is not running on display " + display + "; start it with quorel", 1);
        case SendResult::Kind::Foreign:
            return reportOnStandardError(paths->socket + " is not this user's; nothing was sent",
                                         1);
        // Leaves the switch for the report below it.
        case SendResult::Kind::NoAnswer:
            break;
    }
    return reportOnStandardError("Quorel on display " + display + " did not answer", 1);
}

}  // namespace quorel
