/*
 * Forks and execs commands in process groups of their own and waits for them by polling against
 * steady-clock deadlines. Both the long-lived Child and the one-shot run() go through spawn(), and
 * execChild() completes the setup in the new process. A Child is reaped once and its status
 * stored; later calls answer from that. Signals go to the negative pid, which reaches the whole
 * group.
 */
#include "e2e/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quorel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

ExitStatus fromWaitStatus(int status) {
    if (WIFSIGNALED(status)) return {ExitStatus::Kind::Signalled, WTERMSIG(status)};
    return {ExitStatus::Kind::Exited, WEXITSTATUS(status)};
}

// The result points into the strings of `texts`, which must outlive it unchanged; exec needs the
// closing null.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (const auto& text : texts) result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

struct Redirection {
    int out = -1;  // descriptor for stdout, -1: /dev/null
    int err = -1;  // descriptor for stderr, -1: /dev/null
};

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void execChild(pid_t parent, char* const* argv, char* const* envp,
                            const char* workDirectory, Redirection redirection, int inheritFd) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal does not come if the parent died before prctl was called, so the child
    // compares its parent with the pid taken before the fork.
    if (::getppid() != parent) ::_exit(127);
    // The signal mask survives exec, so a signal blocked in the calling thread would otherwise
    // stay blocked in the command.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(redirection.out >= 0 ? redirection.out : null, 1);
    ::dup2(redirection.err >= 0 ? redirection.err : null, 2);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // This has to follow close_range, which has just marked every descriptor from 3 up to be
    // closed at exec.
    if (inheritFd >= 0) ::fcntl(inheritFd, F_SETFD, 0);
    // A failure here or in exec shows up as exit code 127 of the child, not as an exception from
    // spawn().
    if (workDirectory && ::chdir(workDirectory) != 0) ::_exit(127);
    ::execvpe(argv[0], argv, envp);
    ::_exit(127);
}

pid_t spawn(const std::vector<std::string>& argv, const Environment& environment,
            const std::string& workDirectory, Redirection redirection, int inheritFd) {
    if (argv.empty()) throw std::invalid_argument("no command to run");
    // Both arrays are built before the fork, because allocating memory in the child of a threaded
    // process can deadlock.
    auto args = pointers(argv);
    auto envp = pointers(environment.entries());
    const char* dir = workDirectory.empty() ? nullptr : workDirectory.c_str();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) execChild(parent, args.data(), envp.data(), dir, redirection, inheritFd);
    ::setpgid(pid, pid);  // also from here, so that the group exists before we signal it
    return pid;
}

}  // namespace

std::string ExitStatus::describe() const {
    switch (kind) {
        case Kind::Exited:
            return "exited with " + std::to_string(value);
        case Kind::Signalled:
            return "killed by signal " + std::to_string(value) + " (" + ::strsignal(value) + ")";
        case Kind::TimedOut:
            return "still running at the end of its time";
    }
    return "?";
}

Environment::Environment() {
    for (char** entry = environ; entry && *entry; ++entry) entries_.emplace_back(*entry);
}

Environment& Environment::unset(const std::string& name) {
    // The '=' must follow the name directly: unsetting "PATH" removes "PATH=/bin" and leaves
    // "PATHEXT=x".
    std::erase_if(entries_, [&](const std::string& entry) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
               entry[name.size()] == '=';
    });
    return *this;
}

Environment& Environment::set(const std::string& name, const std::string& value) {
    // Removing the old entry first keeps one entry per name; with two, a lookup would find the
    // older one.
    unset(name);
    entries_.push_back(name + "=" + value);
    return *this;
}

Child::Child(ChildOptions options) {
    int log = -1;
    if (!options.logFile.empty()) {
        // Appending lets a later child continue the same log. The close-on-exec flag does not
        // carry over to the copies dup2 makes as descriptors 1 and 2.
        log = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log < 0) throw std::runtime_error("cannot open " + options.logFile);
    }
    try {
        pid_ = spawn(options.argv, options.environment, options.workDirectory, {log, log},
                     options.inheritFd);
    } catch (...) {
        if (log >= 0) ::close(log);
        throw;
    }
    if (log >= 0) ::close(log);
}

// The source gives up its pid, so that its destructor does not stop the child the new object now
// owns.
Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

Child::~Child() {
    if (pid_ > 0) stop();
}

bool Child::reap(bool block) {
    // A reaped pid may be given to another process, so it must not be waited for again.
    if (status_) return true;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (result == pid_) {
        status_ = fromWaitStatus(status);
        return true;
    }
    return false;
}

bool Child::running() { return pid_ > 0 && !reap(false); }

std::optional<ExitStatus> Child::exitStatus() {
    if (pid_ > 0) reap(false);
    return status_;
}

std::optional<ExitStatus> Child::waitForExit(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    // The child is checked before the clock, so one that has already ended is reported even with a
    // bound of 0.
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

ExitStatus Child::stop(std::chrono::milliseconds grace) {
    // With pid_ at -1, as after a move, the kill below would address process 1.
    if (pid_ <= 0) return status_.value_or(ExitStatus{});
    if (!status_) {
        ::kill(-pid_, SIGTERM);
        // Wait without reaping: the leader's zombie keeps the group id ours
        // while the rest of the group gets its SIGKILL.
        const auto deadline = Clock::now() + grace;
        siginfo_t info{};
        for (;;) {
            // With WNOHANG, waitid also returns 0 when nothing has ended; a cleared si_pid tells
            // the two cases apart.
            info.si_pid = 0;
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_)
                break;
            if (Clock::now() >= deadline) break;
            std::this_thread::sleep_for(5ms);
        }
        ::kill(-pid_, SIGKILL);
        // A leader that ended within the grace period keeps its own status, since SIGKILL does not
        // change a zombie; one that outlasted it is reported as killed by signal 9.
        reap(true);
    }
    return *status_;
}

// Both pipes are read together, because a command blocked on a full stderr pipe would never finish
// its stdout. The parent closes its write ends, or end of file would never come. Output and exit
// share one deadline: with a bound of 10 s and the output closed after 9 s, 1 s is left for the
// exit.
CommandResult run(const std::vector<std::string>& argv, const Environment& environment,
                  std::chrono::milliseconds bound) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = -1;
    try {
        pid = spawn(argv, environment, {}, {out[1], err[1]}, -1);
    } catch (...) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        throw;
    }
    ::close(out[1]);
    ::close(err[1]);

    CommandResult result;
    const auto deadline = Clock::now() + bound;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    bool timedOut = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A remainder below one millisecond truncates to 0 and counts as timed out; a negative
        // timeout would make poll wait without limit.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, and the loop ends once both are -1.
                fds[i].fd = -1;
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);

    int status = 0;
    // A command that has exited also lands here when a process it started still holds a pipe open.
    // The output read so far stays in the result.
    if (timedOut) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        result.status = {ExitStatus::Kind::TimedOut, 0};
        return result;
    }
    // The output is closed; the command itself gets what is left of the bound.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.status = {ExitStatus::Kind::TimedOut, 0};
            return result;
        }
        std::this_thread::sleep_for(1ms);
    }
    result.status = fromWaitStatus(status);
    return result;
}

std::string joined(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& arg : argv) {
        if (!line.empty()) line += ' ';
        // Quotes show where an argument begins and ends: {"xdotool", "search", "a b"} gives
        // xdotool search 'a b'.
        line += arg.find_first_of(" '\"") == std::string::npos ? arg : "'" + arg + "'";
    }
    return line;
}

}  // namespace quorel::e2e
