/*
 * Blocks a set of signals and reads them from a descriptor instead. Blocking and watching use the
 * same set, because a signal left unblocked would be delivered in the usual way and not wait for
 * the descriptor.
 */
#include "platform/linux/end_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quorel::os {

namespace {

sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
    return set;
}

}  // namespace

Descriptor watchEndSignals() {
    const sigset_t set = endSignals();
    // pthread_sigmask returns its error number and does not set errno.
    if (const int failed = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); failed != 0)
        throw std::system_error(failed, std::generic_category(), "Cannot block the end signals");
    Descriptor fd(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (fd.get() < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot watch the end signals");
    return fd;
}

int takeEndSignals(int signalFd) {
    int last = 0;
    signalfd_siginfo info{};
    // Reads until the queue is empty; this relies on the descriptor being non-blocking, as read
    // would otherwise wait here.
    while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        last = static_cast<int>(info.ssi_signo);
    return last;
}

}  // namespace quorel::os
