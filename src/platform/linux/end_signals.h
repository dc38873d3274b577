#pragma once
// The signals that end the program from outside: SIGTERM (what a session
// sends at logout), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal
// gone). They are not handled asynchronously: they are blocked and read from
// a signalfd by the event loop, so that the program ends as its end command
// ends it, with its windows gone and its socket and lock removed, never in
// the middle of a write.
//
// Calling sequence: watchEndSignals() once, before any thread starts (the
// threads inherit the blocked mask); then, whenever the descriptor is
// readable, takeEndSignals(). Programs the launcher starts get an empty mask
// (launcher.cpp), so they still see these signals.

#include "platform/descriptor.h"

namespace quorel::os {

// Blocks the three signals and returns a non-blocking signalfd that becomes
// readable when one of them arrives. Throws with the system's message.
Descriptor watchEndSignals();

// Reads what arrived; the number of the last signal, 0 when none.
int takeEndSignals(int signalFd);

}  // namespace quorel::os
