#pragma once
// Child processes for the end-to-end tests: the X server, the window manager,
// the program under test, other X clients and the command-line X tools.
//
// Every child runs in its own process group and receives SIGKILL when the
// test process dies, so a crashed test leaves no server behind.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorel::e2e {

using namespace std::chrono_literals;

// How a child ended.
struct ExitStatus {
    enum class Kind { Exited, Signalled, TimedOut };
    Kind kind = Kind::Exited;
    int value = 0;  // the exit code, or the signal number

    bool exitedWith(int code) const { return kind == Kind::Exited && value == code; }
    bool signalled(int signal) const { return kind == Kind::Signalled && value == signal; }
    std::string describe() const;  // "exited with 0", "killed by signal 11 (Segmentation fault)"
};

// The environment of a child: this process's own, with changes.
class Environment {
public:
    Environment();  // a copy of this process's environment
    Environment& set(const std::string& name, const std::string& value);
    Environment& unset(const std::string& name);
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::vector<std::string> entries_;  // "NAME=value"
};

struct ChildOptions {
    std::vector<std::string> argv;
    Environment environment;
    std::string logFile;        // stdout and stderr go here (appended); empty: /dev/null
    std::string workDirectory;  // empty: this process's
    int inheritFd = -1;         // one extra descriptor left open across exec
};

// A running child, stopped with its process group at destruction.
class Child {
public:
    explicit Child(ChildOptions options);
    ~Child();
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // True until the child has ended (reaps it when it has).
    bool running();
    // How it ended, once it has.
    std::optional<ExitStatus> exitStatus();
    // Waits for the child to end by itself, within the bound.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds bound);
    // SIGTERM to the group, then SIGKILL after the grace period. Returns how
    // the child ended; a child that had already ended keeps its status.
    ExitStatus stop(std::chrono::milliseconds grace = 3s);

private:
    bool reap(bool block);
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// A command run to its end with its output captured.
struct CommandResult {
    ExitStatus status;
    std::string output;  // stdout
    std::string errors;  // stderr
    bool ok() const { return status.exitedWith(0); }
};

// Runs argv and waits for it within the bound; a command still running then
// is killed with its group and reported as TimedOut.
CommandResult run(const std::vector<std::string>& argv, const Environment& environment,
                  std::chrono::milliseconds bound = 10s);

// "xdotool search --name x" as one line, for failure messages.
std::string joined(const std::vector<std::string>& argv);

}  // namespace quorel::e2e
