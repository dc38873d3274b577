#pragma once
// The program's client side, without the toolkit: `quorel --menu N` and
// `quorel --quit` ask the running instance (platform/linux/instance_channel.h)
// and end. A window manager's key binding runs this at every key press, so it
// is a process start and one message, not a start of the toolkit.
//
//   if (const auto request = clientRequest(argc, argv)) return askInstance(*request);
//   ... any other command line: the resident program (app/main.cpp)

#include <optional>
#include <string>

#include "platform/linux/instance_channel.h"

namespace quorel {

// The request a command line spells in one of its plain forms ("--menu N",
// "--menu=N" with N 1 to 3, "--quit", each also with one dash), or nothing:
// every other line, a faulty one included, is the resident program's to
// read, help and version among them.
std::optional<os::Request> clientRequest(int argc, const char* const* argv);

// Sends the request to the instance of this user and session and reports as
// the command line's options say: nothing on success (status 0); on standard
// error why not, with status 1 (no instance, busy, no answer, not this
// user's socket).
int askInstance(const os::Request& request);

// What both sides of a start use.
// The lock's and the socket's paths of this user and session, or nothing
// with `why` set. An XDG_RUNTIME_DIR that is not used is named on standard
// error, with why, in one line.
std::optional<os::InstancePaths> instanceChannelPaths(std::string& why);
// Writes "quorel: <message>" on standard error and returns `status`.
int reportOnStandardError(const std::string& message, int status);
// Sends the request within the answer bound. With `waitForListening` (a
// start that found the lock held) an instance that does not listen yet is
// waited for within the same bound.
os::SendResult sendWithinBound(const os::InstancePaths& paths, const os::Request& request,
                               bool waitForListening);

}  // namespace quorel
