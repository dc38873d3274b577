#include "app/instance_start.h"

#include "app/instance_client.h"

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/platform.h"
#include "strip/main_form.h"

namespace quorel {

namespace {

using namespace std::chrono_literals;
using os::Request;
using os::SendResult;

// Long enough for an instance that is still starting to begin listening.
constexpr auto kAnswerBound = 5s;

std::optional<os::InstancePaths> channelPaths(std::string& why) {
    try {
        return os::instancePaths(os::runtimeDirectory(), os::displayName());
    } catch (const std::exception& failure) {
        why = failure.what();
        return std::nullopt;
    }
}

// Sends the request. A second start has found the lock held: the instance
// holding it may not listen yet, and is waited for within the bound.
SendResult sendWithin(const os::InstancePaths& paths, const Request& request,
                      bool waitForListening) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        SendResult result = os::sendRequest(paths.socket, request, std::max(left, 1ms));
        if (!waitForListening || result.kind != SendResult::Kind::NoInstance || left <= 0ms)
            return result;
        std::this_thread::sleep_for(50ms);
    }
}

int report(const std::string& message, int status) {
    std::cerr << "quorel: " << message << "\n";
    return status;
}

}  // namespace

int runOutsideCommand(const CommandLineOptions& options) {
    using Action = CommandLineOptions::Action;
    switch (options.action) {
        case Action::Help:
        case Action::Version:
            std::cout << options.text << "\n";
            return 0;
        case Action::Invalid:
            std::cerr << options.text << "\n";
            return 2;
        case Action::Run:
            return 0;
        case Action::Menu:
            return askInstance(Request{Request::Kind::Menu, options.menu});
        case Action::Quit:
            return askInstance(Request{Request::Kind::Quit, 0});
    }
    return 0;
}

InstanceClaim claimInstance() {
    InstanceClaim claim;
    std::string why;
    const auto paths = channelPaths(why);
    if (!paths) {
        claim.exitCode = report(why, 1);
        return claim;
    }
    const std::string display = os::displayName();
    try {
        claim.lock = os::InstanceLock::tryAcquire(paths->lock);
        if (claim.lock) {
            claim.socket = std::make_unique<os::ListeningSocket>(paths->socket);
            return claim;
        }
    } catch (const std::exception& failure) {
        claim.lock.reset();
        claim.exitCode = report(std::string(failure.what()) + "; Quorel does not start", 1);
        return claim;
    }
    const SendResult result = sendWithin(*paths, Request{Request::Kind::Hello, 0}, true);
    if (result.kind == SendResult::Kind::Answered) {
        claim.exitCode = report("Quorel is already running on display " + display, 0);
    } else if (result.kind == SendResult::Kind::Foreign) {
        claim.exitCode = report(paths->socket + " is not this user's; Quorel does not start", 1);
    } else {
        claim.exitCode = report("another Quorel holds " + paths->lock + " but does not answer", 1);
    }
    return claim;
}

InstanceServer::Handler instanceRequests(Platform& platform) {
    // A key binding held down asks at every repeat of its key: one request
    // waits at a time (the latest; an end asked for stays asked), and the
    // menu that already shows stays, so no panels pile up.
    auto waiting = std::make_shared<std::optional<Request>>();
    return [&platform, waiting](const Request& request) -> std::string {
        const auto busy = [] {
            return QApplication::activeModalWidget() != nullptr ||
                   QApplication::activePopupWidget() != nullptr ||
                   (UserForm != nullptr && UserForm->Busy());
        };
        if (request.kind == Request::Kind::Hello) return "ok";
        if (busy() || MainForm == nullptr || UserForm == nullptr) return "busy";
        const bool scheduled = waiting->has_value();
        if (!scheduled || (*waiting)->kind != Request::Kind::Quit) *waiting = request;
        if (scheduled) return "ok";
        // Run from the event loop, after the answer went out: dropping a
        // menu may ask for its first entry in a dialog.
        QTimer::singleShot(0, qApp, [&platform, waiting, busy] {
            const Request asked = **waiting;
            waiting->reset();
            if (busy() || MainForm == nullptr || UserForm == nullptr) return;
            guarded(platform, [&] {
                if (asked.kind != Request::Kind::Menu) {
                    platform.requestEnd();
                    return;
                }
                const bool showing = UserForm->isVisible() && UserForm->MenuNo() == asked.menu &&
                                     !UserForm->Timer2->isActive();
                if (showing) return;
                char key = static_cast<char>('0' + asked.menu);
                MainForm->FormKeyPress(key);
            });
        });
        return "ok";
    };
}

}  // namespace quorel
