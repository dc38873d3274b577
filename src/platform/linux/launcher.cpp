#include "platform/linux/launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/command_words.h"
#include "platform/linux/launch_environment.h"
#include "platform/linux/system_services.h"

namespace quorel::os {

namespace {

// What the program is started with.
struct ExecImage {
    std::string program;  // a path, or a name to look up on PATH
    std::string name;     // the program as the line names it
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::string folder;  // where it starts
};

bool named(const std::string& variable, std::string_view name) {
    return variable.size() > name.size() && variable.compare(0, name.size(), name) == 0 &&
           variable[name.size()] == '=';
}

// The launcher's environment as it was given, with PWD naming the folder the
// program starts in and the launch's own activation. The activation the
// launcher itself was started with was its own, used once: it is no
// program's to inherit.
std::vector<std::string> childEnvironment(const std::string& startFolder,
                                          const std::vector<std::string>& activation) {
    std::vector<std::string> variables;
    for (const std::string& variable : launchEnvironment()) {
        if (!named(variable, "PWD") && !named(variable, "DESKTOP_STARTUP_ID") &&
            !named(variable, "XDG_ACTIVATION_TOKEN"))
            variables.push_back(variable);
    }
    variables.push_back("PWD=" + startFolder);
    variables.insert(variables.end(), activation.begin(), activation.end());
    return variables;
}

// The folder as the program's getcwd() will name it: absolute, without
// links, "." or ".." (a shell trusts a PWD only in that form).
std::optional<std::string> physicalFolder(const std::string& folder, int& error) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        error = errno;
        return std::nullopt;
    }
    return std::string(resolved.get());
}

bool isRelativeWithFolder(const std::string& path) {
    return !path.empty() && path.front() != '/' && path.find('/') != std::string::npos;
}

// A shell line whose program is a relative path with a folder (tools/run)
// gets that path taken from the home folder, as written out in quotes, since
// the shell runs in the program's own folder.
std::string shellLineFromHome(const CommandReading& command, ShellEnvironment& environment) {
    const std::vector<std::string>& program = command.program;
    if (program.empty() || !isRelativeWithFolder(program.front())) return command.line;
    std::string written = quotedForCommandLine(environment.homeDirectory() + "/" + program.front());
    for (std::size_t i = 1; i < program.size(); ++i)
        written += " " + quotedForCommandLine(program[i]);
    return command.line.substr(0, command.programBegin) + written +
           command.line.substr(command.programEnd);
}

// The attributes and file actions of one spawn, freed with it.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // A session of its own, every signal at its default and none blocked,
    // /dev/null as standard input, nothing open past standard error, the
    // folder entered in the program alone. 0 or the errno of the step that
    // failed.
    int detach(const std::string& folder) {
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        for (const int error :
             {::posix_spawnattr_setflags(&attributes_, flags),
              ::posix_spawnattr_setsigdefault(&attributes_, &all),
              ::posix_spawnattr_setsigmask(&attributes_, &none),
              ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0),
              ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3),
              ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str())}) {
            if (error != 0) return error;
        }
        return 0;
    }

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// A start that failed with an errno of the spawn (for the most part the
// exec's own), told with the program's name and the system's message.
Launch notStarted(const std::string& program, int error) {
    std::string reason = error == ENOENT ? program + " was not found"
                                         : program + " cannot be run: " + std::strerror(error);
    return Launch{launchCodeForErrno(error), std::move(reason)};
}

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

Launch launch(const ExecImage& image) {
    SpawnSettings settings;
    if (const int error = settings.detach(image.folder); error != 0)
        return notStarted(image.name, error);
    std::vector<char*> argv = pointersTo(image.words);
    std::vector<char*> envp = pointersTo(image.environment);
    // A name without '/' is looked up on PATH as the shell looks it up.
    const auto spawn =
        image.program.find('/') == std::string::npos ? ::posix_spawnp : ::posix_spawn;
    Launch launched;
    if (const int error = spawn(&launched.pid, image.program.c_str(), settings.actions(),
                                settings.attributes(), argv.data(), envp.data());
        error != 0) {
        return notStarted(image.name, error);
    }
    launched.code = kLaunchStarted;
    // glibc 2.36 declares pidfd_open without C linkage for C++: the call itself.
    launched.exitWatch = Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, launched.pid, 0)));
    if (launched.exitWatch.get() < 0) launched.watchError = errno;
    return launched;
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

Launch launchDetached(const CommandReading& command, const std::string& startFolder,
                      const std::vector<std::string>& activation) {
    // A line that cannot be read is not started at all.
    if (command.fault) return Launch{kLaunchBadFormat, *command.fault};
    if (!command.shell && command.words.empty())
        return Launch{kLaunchFileNotFound, "the command line names no program"};
    ProcessEnvironment environment;
    ExecImage image;
    if (command.shell) {
        image.program = "/bin/sh";
        image.name = image.program;
        image.words = {"sh", "-c", shellLineFromHome(command, environment)};
    } else {
        image.words = command.words;
        // Relative paths start from the home folder, not from the program's own.
        image.program = image.words.front();
        image.name = image.program;
        if (isRelativeWithFolder(image.program))
            image.program = environment.homeDirectory() + "/" + image.program;
    }
    int folderError = 0;
    std::optional<std::string> folder = physicalFolder(startFolder, folderError);
    if (!folder) return notStarted(startFolder, folderError);
    image.folder = std::move(*folder);
    image.environment = childEnvironment(image.folder, activation);
    return launch(image);
}

bool reapEnded(const Descriptor& exitWatch) {
    siginfo_t ended{};
    while (::waitid(P_PIDFD, static_cast<id_t>(exitWatch.get()), &ended, WEXITED | WNOHANG) != 0) {
        if (errno != EINTR) return true;  // nothing left to wait for
    }
    return ended.si_pid != 0;
}

}  // namespace quorel::os
