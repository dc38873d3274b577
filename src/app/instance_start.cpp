/*
 * Decides whether this process becomes the instance, and answers the requests other processes send
 * to the one that did. claimInstance() takes the lock and then the socket, or greets the holder of
 * the lock and returns an exit code. runOutsideCommand() serves the command lines that start no
 * launcher. instanceRequests() builds the handler that answers a client at once and leaves the
 * work to the event loop, with one slot for the waiting request shared between handler and queued
 * work.
 */
#include "app/instance_start.h"

#include "app/instance_client.h"

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "strip/main_form.h"

namespace quorel {

using os::Request;
using os::SendResult;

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
        // main() goes on to start the launcher for Run and does not call this function for it.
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
    const auto paths = instanceChannelPaths(why);
    if (!paths) {
        claim.exitCode = reportOnStandardError(why, 1);
        return claim;
    }
    const std::string display = os::sessionName();
    try {
        claim.lock = os::InstanceLock::tryAcquire(paths->lock);
        if (claim.lock) {
            // The socket is made only while the lock is held, so a second start never gets as far
            // as the socket of the first.
            claim.socket = std::make_unique<os::ListeningSocket>(paths->socket);
            return claim;
        }
    } catch (const std::exception& failure) {
        // The lock may already be held when making the socket throws; it is let go so that a
        // failed claim carries nothing but its exit code.
        claim.lock.reset();
        claim.exitCode =
            reportOnStandardError(std::string(failure.what()) + "; Quorel does not start", 1);
        return claim;
    }
    // The holder of the lock may still be starting, so this waits for it to listen. Hello is
    // answered "ok" even while a dialog is open.
    const SendResult result = sendWithinBound(*paths, Request{Request::Kind::Hello, 0}, true);
    if (result.kind == SendResult::Kind::Answered) {
        claim.exitCode =
            reportOnStandardError("Quorel is already running on display " + display, 0);
    } else if (result.kind == SendResult::Kind::Foreign) {
        claim.exitCode =
            reportOnStandardError(paths->socket + " is not this user's; Quorel does not start", 1);
    } else {
        claim.exitCode = reportOnStandardError(
            "another Quorel holds " + paths->lock + " but does not answer", 1);
    }
    return claim;
}

// The handler keeps references to both arguments, so they must outlive the server that calls it.
InstanceServer::Handler instanceRequests(Platform& platform, WindowSystem& windows) {
    // A key binding held down asks at every repeat of its key: one request
    // waits at a time (the latest; an end asked for stays asked), and the
    // menu that already shows stays, so no panels pile up. A request that
    // comes while the keyboard is being handed over waits behind it.
    auto waiting = std::make_shared<std::optional<Request>>();
    return [&platform, &windows, waiting](const Request& request) -> std::string {
        const auto busy = [] {
            return QApplication::activeModalWidget() != nullptr ||
                   QApplication::activePopupWidget() != nullptr ||
                   (UserForm != nullptr && UserForm->Busy());
        };
        if (request.kind == Request::Kind::Hello) return "ok";
        if (busy() || MainForm == nullptr || UserForm == nullptr) return "busy";
        const bool scheduled = waiting->has_value();
        // Menu 1 followed by menu 2 leaves menu 2 waiting; quit followed by menu 3 leaves quit.
        if (!scheduled || (*waiting)->kind != Request::Kind::Quit) *waiting = request;
        // The run already queued reads the slot when it starts, so it will find the newer request.
        if (scheduled) return "ok";
        // Run from the event loop, after the answer went out: dropping a
        // menu may ask for its first entry in a dialog.
        const auto run = [&platform, waiting, busy] {
            const Request asked = **waiting;
            // Emptied before anything can return or open a dialog. A slot left full would make
            // later requests answer "ok" without queuing a run.
            waiting->reset();
            // Checked again because a dialog may have opened since the answer was given; the
            // request is then dropped.
            if (busy() || MainForm == nullptr || UserForm == nullptr) return;
            guarded(platform, [&] {
                // Hello was answered above, so what is not Menu here is Quit.
                if (asked.kind != Request::Kind::Menu) {
                    platform.requestEnd();
                    return;
                }
                // With menu 2 visible and Timer2 idle, a request for menu 2 does nothing, while
                // one for menu 3 calls DropMenu(3).
                const bool showing = UserForm->isVisible() && UserForm->MenuNo() == asked.menu &&
                                     !UserForm->Timer2->isActive();
                if (!showing) MainForm->DropMenu(asked.menu);
            });
        };
        QTimer::singleShot(0, qApp, [&windows, run] { windows.afterHandOver(run); });
        return "ok";
    };
}

}  // namespace quorel
