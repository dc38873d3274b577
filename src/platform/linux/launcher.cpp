#include "platform/linux/launcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/command_words.h"
#include "platform/linux/launch_environment.h"
#include "platform/linux/system_services.h"

extern char** environ;

namespace quorel::os {

namespace {

// What execve is handed: prepared before the fork, since the child of a
// threaded process may only make async-signal-safe calls.
struct ExecImage {
    std::string path;
    std::vector<std::string> words;
    std::vector<std::string> environment;
};

// The launcher's environment as it was given, with PWD naming the folder the
// program starts in (the current one).
std::vector<std::string> childEnvironment() {
    std::vector<std::string> variables;
    for (const std::string& variable : launchEnvironment()) {
        if (variable.compare(0, 4, "PWD=") != 0) variables.push_back(variable);
    }
    std::vector<char> folder(4096);
    while (::getcwd(folder.data(), folder.size()) == nullptr && errno == ERANGE) {
        folder.resize(folder.size() * 2);
    }
    if (folder[0] == '/') variables.push_back("PWD=" + std::string(folder.data()));
    return variables;
}

bool isRelativeWithFolder(const std::string& path) {
    return !path.empty() && path.front() != '/' && path.find('/') != std::string::npos;
}

// A shell line whose program is a relative path with a folder (tools/run)
// gets that path taken from the home folder, as written out in quotes, since
// the shell runs in the program's own folder. Nothing when the program's
// word cannot be read.
std::optional<std::string> shellLineFromHome(const std::string& line, const CommandWords& words,
                                             ShellEnvironment& environment) {
    const CommandWord* program = programWord(words);
    if (program == nullptr) return line;
    const WordExpansion expanded = expandWord(*program, environment);
    if (expanded.fault) return std::nullopt;
    if (expanded.fields.empty() || !isRelativeWithFolder(expanded.fields.front())) return line;
    std::string written =
        quotedForCommandLine(environment.homeDirectory() + "/" + expanded.fields.front());
    for (std::size_t i = 1; i < expanded.fields.size(); ++i)
        written += " " + quotedForCommandLine(expanded.fields[i]);
    return line.substr(0, program->begin) + written + line.substr(program->end);
}

bool isExecutableFile(const std::string& path, int& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        error = EACCES;
        return false;
    }
    return true;
}

// The program's file as the shell's PATH look-up finds it: the first
// executable regular file; EACCES when only unusable candidates were seen.
std::optional<std::string> findProgram(const std::string& name, int& error) {
    if (name.empty()) {
        error = ENOENT;
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name, error)) return name;
        return std::nullopt;
    }
    const char* pathVariable = std::getenv("PATH");
    const std::string path = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    bool denied = false;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = path.find(':', begin);
        std::string folder = path.substr(begin, end == std::string::npos ? end : end - begin);
        if (folder.empty()) folder = ".";  // an empty entry is the current directory
        int candidateError = 0;
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate, candidateError)) return candidate;
        if (candidateError == EACCES) denied = true;
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    error = denied ? EACCES : ENOENT;
    return std::nullopt;
}

// Marks every descriptor from 3 up close-on-exec, so that the program gets
// 0, 1 and 2 alone while the error pipe stays usable until the exec.
// Async-signal-safe: runs in the child.
void markDescriptorsCloseOnExec() noexcept {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                int fd = 0;
                bool number = entry->d_name[0] != '\0';
                for (const char* c = entry->d_name; *c; ++c) {
                    if (*c < '0' || *c > '9')
                        number = false;
                    else
                        fd = fd * 10 + (*c - '0');
                }
                if (number && fd >= 3) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
                at += entry->d_reclen;
            }
        }
        ::close(dir);
        return;
    }
    struct rlimit limit {};
    const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t fd = 3; fd < top; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

void writeErrno(int pipeEnd, int error) noexcept {
    while (::write(pipeEnd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

// The program's process, after the second fork. Never returns.
[[noreturn]] void becomeProgram(char* const* argv, char* const* envp, const char* path,
                                int errorPipe) noexcept {
    ::setsid();
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);  // SIGKILL/SIGSTOP just refuse
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull < 0 || (devNull != 0 && ::dup2(devNull, 0) < 0)) {
        writeErrno(errorPipe, errno);
        ::_exit(127);
    }
    if (devNull != 0) ::close(devNull);
    markDescriptorsCloseOnExec();

    ::execve(path, argv, envp);
    writeErrno(errorPipe, errno);
    ::_exit(127);
}

int launch(const ExecImage& image) {
    std::vector<char*> argv;
    argv.reserve(image.words.size() + 1);
    for (const std::string& word : image.words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(image.environment.size() + 1);
    for (const std::string& variable : image.environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return launchCodeForErrno(errno);

    // No handler may run in the children before they reset the dispositions.
    sigset_t all, previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);

    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        ::close(errorPipe[0]);
        const pid_t program = ::fork();
        if (program == 0) becomeProgram(argv.data(), envp.data(), image.path.c_str(), errorPipe[1]);
        if (program < 0) writeErrno(errorPipe[1], errno);
        ::_exit(0);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(errorPipe[1]);
    if (intermediate < 0) {
        ::close(errorPipe[0]);
        return launchCodeForErrno(forkError);
    }
    while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }

    // End of file: the exec closed the pipe, the program runs.
    int childError = 0;
    std::size_t got = 0;
    while (got < sizeof childError) {
        const ssize_t n = ::read(errorPipe[0], reinterpret_cast<char*>(&childError) + got,
                                 sizeof childError - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(errorPipe[0]);
    if (got == 0) return kLaunchStarted;
    return launchCodeForErrno(got == sizeof childError ? childError : EIO);
}

}  // namespace

int launchCodeForErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return kLaunchFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kLaunchPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
            return kLaunchAccessDenied;
        case ENOEXEC:
        case ELIBBAD:
            return kLaunchBadFormat;
        case ENOMEM:
        case EAGAIN:
        case EMFILE:
        case ENFILE:
        case E2BIG:
            return kLaunchOutOfResources;
        default:
            return kLaunchFailed;
    }
}

int launchDetached(const std::string& commandLine) {
    if (commandLine.find_first_not_of(' ') == std::string::npos) return kLaunchFileNotFound;
    // Read by the word rules; a line that cannot be read is not started at all.
    const CommandWords words = readCommandWords(commandLine);
    if (words.fault) return kLaunchBadFormat;
    ProcessEnvironment environment;
    ExecImage image;
    if (hasShellSyntax(commandLine)) {
        std::optional<std::string> line = shellLineFromHome(commandLine, words, environment);
        if (!line) return kLaunchBadFormat;
        image.path = "/bin/sh";
        image.words = {"sh", "-c", std::move(*line)};
    } else {
        for (const CommandWord& word : words.words) image.words.push_back(word.text);
        // Relative paths start from the home folder, not from the program's own.
        std::string program = image.words.front();
        if (isRelativeWithFolder(program)) program = environment.homeDirectory() + "/" + program;
        int error = 0;
        auto path = findProgram(program, error);
        if (!path) return launchCodeForErrno(error);
        image.path = std::move(*path);
    }
    image.environment = childEnvironment();
    return launch(image);
}

const char* launchFailureReason(int result) {
    switch (result) {
        case kLaunchOutOfResources:
            return "out of memory or resources";
        case kLaunchFileNotFound:
            return "not found";
        case kLaunchPathNotFound:
            return "a folder of its path is not a folder";
        case kLaunchAccessDenied:
            return "permission denied";
        case kLaunchBadFormat:
            return "not a program, or a line that cannot be read";
        default:
            return "could not be started";
    }
}

}  // namespace quorel::os
