/*
 * Starts real programs from command lines and inspects them from outside, through the files they
 * write and through /proc. A line goes through launchLine or the fixture's launch, which read it
 * and hand it to launchDetached; what comes back is a code, a pid, a reason and an exit watch. The
 * fixture changes the working folder and HOME of the whole test process, keeps the started
 * launches, and reaps them through their exit watches when the test ends. Probes that sleep for a
 * minute are killed before that reaping, and afterwards no child may be left.
 */
#include "platform/linux/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "panel/rules/command_line.h"
#include "platform/linux/system_services.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quorel::os {
namespace {

using quorel::test::readFile;
using quorel::test::TempDir;
using quorel::test::waitFor;
using quorel::test::writeFile;
using namespace std::chrono_literals;

// The line read as the panel reads it, then launched.
Launch launchLine(const std::string& line, const std::string& folder) {
    ProcessEnvironment environment;
    return launchDetached(readCommandLine(line, environment), folder);
}

// With WNOHANG, waitpid gives 0 while children still run and a pid when it has just reaped one;
// both count as having children. Only -1 with ECHILD means there are none.
bool hasChildren() { return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD; }

// An unreadable link gives an empty string instead of an exception, so the comparison in the test
// fails and shows it.
std::string linkTarget(const std::string& path) {
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

// The line of /proc/<pid>/status that begins with `field`.
std::string statusField(pid_t pid, const std::string& field) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            // The search starts after the colon. For "SigBlk:\t0000000000000200" it skips the tab
            // and returns the digits; a line with nothing after the colon gives an empty string.
            const auto value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    // No line has the field. The question mark is no hex digit, so usableSignalsIn reports the
    // text as unreadable and does not take it for an empty mask.
    return "?";
}

// The signals a program can use: 1 to 31 and SIGRTMIN to SIGRTMAX. glibc keeps
// those between for itself; its posix_spawn leaves them ignored in the child
// in some releases (2.36) and at their default in others (2.41), which no
// program can tell.
unsigned long long usableSignals() {
    unsigned long long mask = 0;
    // Signal n is bit n - 1, as in /proc: SIGUSR1, 10 on x86, is 0x200. SIGRTMAX is 64 there and
    // needs the top bit, hence the unsigned long long shift.
    for (int signal = 1; signal <= SIGRTMAX; ++signal)
        if (signal < 32 || signal >= SIGRTMIN) mask |= 1ULL << (signal - 1);
    return mask;
}

// The usable signals in a signal mask line of /proc/PID/status ("SigIgn",
// "SigBlk"), in hex as the file writes them.
std::string usableSignalsIn(pid_t pid, const std::string& field) {
    const std::string text = statusField(pid, field);
    char* end = nullptr;
    const unsigned long long mask = std::strtoull(text.c_str(), &end, 16);
    // strtoull also stops at the terminator of an empty text, so emptiness is tested apart;
    // otherwise a missing value would pass as mask 0, which is what the tests hope to see.
    if (text.empty() || *end != '\0') return "unreadable " + field + ": " + text;
    // Sixteen hex digits for 64 bits, and the terminator.
    char shown[17];
    std::snprintf(shown, sizeof shown, "%016llx", mask & usableSignals());
    return shown;
}

// Gives a test a temporary folder that serves both as HOME and as the default start folder, and
// checks after the test that the launcher neither changed its own folder nor left a child behind.
class Launcher : public testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        previous_ = cwd;
        // The launcher's own folder is not where its programs start.
        ASSERT_EQ(::chdir("/"), 0);
        // Relative program paths are taken from the home folder.
        if (const char* home = std::getenv("HOME")) previousHome_ = home;
        ::setenv("HOME", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("HOME", previousHome_.c_str(), 1);
        // Probes sleep for 60 seconds, so they are killed first; the wait for their exit watches
        // below depends on it. Programs that end by themselves are not in this list.
        for (pid_t pid : started_) ::kill(pid, SIGKILL);
        char cwd[PATH_MAX];
        EXPECT_STREQ(::getcwd(cwd, sizeof cwd), "/") << "the launcher entered a program's folder";
        EXPECT_EQ(::chdir(previous_.c_str()), 0);
        // Each started program is reaped through its exit watch once it ends.
        for (const Launch& launched : launches_) {
            EXPECT_GE(launched.exitWatch.get(), 0) << "no exit watch for process " << launched.pid;
            if (launched.exitWatch.get() < 0) continue;
            EXPECT_TRUE(waitFor([&] { return reapEnded(launched.exitWatch); }))
                << "process " << launched.pid << " did not end";
        }
        // Comes last, because programs that have ended remain children until reapEnded has
        // collected them.
        EXPECT_FALSE(hasChildren()) << "the launcher left a child behind";
    }

    // Launches the line to start in the folder (the test's own by default),
    // keeping what the launcher hands back; the code.
    int launch(const std::string& line, std::string folder = {}) {
        Launch launched = launchLine(line, folder.empty() ? dir_.path() : folder);
        // The code is copied out because the launch may be moved away on the next line. The check
        // after that reads launched.pid only when the code is not kLaunchStarted, that is, when
        // nothing was moved.
        const int code = launched.code;
        if (code == kLaunchStarted) launches_.push_back(std::move(launched));
        EXPECT_TRUE(code == kLaunchStarted || launched.pid < 0) << "a process of a failed start";
        return code;
    }

    // A script that writes its pid to `pid` and becomes a long sleep, so the
    // started process can be inspected from outside.
    pid_t launchProbe(const std::string& line) {
        EXPECT_EQ(launch(line), kLaunchStarted);
        const std::string pidFile = dir_.file("pid");
        // Waits for the newline, not for the file: the shell creates the file before echo writes
        // to it, so a file that merely exists may still be empty.
        EXPECT_TRUE(waitFor([&] { return readFile(pidFile).find('\n') != std::string::npos; }));
        const pid_t pid = static_cast<pid_t>(std::stol(readFile(pidFile)));
        started_.push_back(pid);
        // Settled once it sleeps: while its exec is under way the loader
        // still holds descriptors of its own.
        const std::string syscallFile = "/proc/" + std::to_string(pid) + "/syscall";
        // The first word of the syscall file is the number of the call the process is blocked in,
        // such as 230 for clock_nanosleep on x86-64, or "running" when it is not blocked. Both
        // sleep calls are accepted, since which one is used depends on the C library.
        EXPECT_TRUE(waitFor([&] {
            const std::string current = readFile(syscallFile);
            const std::string number = current.substr(0, current.find(' '));
            return number == std::to_string(SYS_clock_nanosleep) ||
                   number == std::to_string(SYS_nanosleep);
        }));
        return pid;
    }

    void writeProbe() {
        // The pid goes to a relative path, so the probe must start in dir_, where launchProbe
        // looks. exec keeps the shell's pid, so the number written is also that of the sleep.
        writeFile(dir_.file("probe"), "#!/bin/sh\necho $$ > pid\nexec sleep 60\n");
        ::chmod(dir_.file("probe").c_str(), 0755);
    }

    TempDir dir_;
    std::string previous_;
    std::string previousHome_;
    std::vector<pid_t> started_;
    // Holds the exit watches until TearDown; a started launch that is not put here is not reaped
    // and fails the check for children left behind.
    std::vector<Launch> launches_;
};

TEST_F(Launcher, RunsAPlainLineDirectlyInItsStartFolder) {
    // Quotes and the backslash are taken off as a shell does it: touch gets the four names
    // started, with blank, it's and a b.
    EXPECT_EQ(launch("touch started \"with blank\" it\\'s 'a b'"), kLaunchStarted);
    // Tabs separate words as blanks do: the program is touch.
    EXPECT_EQ(launch("touch\ttabbed\t'a\tb'"), kLaunchStarted);
    // The programs run on after launch returns, so each file is waited for. The last name shows
    // that a tab inside quotes stays part of the word.
    for (const char* name : {"started", "with blank", "it's", "a b", "tabbed", "a\tb"}) {
        EXPECT_TRUE(waitFor([&] { return test::exists(dir_.file(name)); })) << name;
    }
}

TEST_F(Launcher, RunsAShellLineThroughTheShell) {
    EXPECT_EQ(launch("pwd > where; echo \"$((6 * 7))\" >> where"), kLaunchStarted);
    const std::string expected = dir_.path() + "\n42\n";
    // Compares the whole content, since the file passes through a state with only the folder's
    // line before echo appends 42.
    EXPECT_TRUE(waitFor([&] { return readFile(dir_.file("where")) == expected; }))
        << readFile(dir_.file("where"));
}

TEST_F(Launcher, FindsTheProgramOnPathOrByItsOwnPath) {
    EXPECT_EQ(launch("/usr/bin/touch by-path"), kLaunchStarted);
    writeFile(dir_.file("quorel-probe-script"), "#!/bin/sh\ntouch by-script\n");
    ::chmod(dir_.file("quorel-probe-script").c_str(), 0755);
    // The relative path is looked up from HOME, which SetUp made the same folder as the start
    // folder.
    EXPECT_EQ(launch("./quorel-probe-script"),
              kLaunchStarted);                                      // a '/' means no PATH look-up
    EXPECT_EQ(launch("quorel-probe-script"), kLaunchFileNotFound);  // "." is not on PATH
    EXPECT_TRUE(waitFor([&] { return test::exists(dir_.file("by-path")); }));
    EXPECT_TRUE(waitFor([&] { return test::exists(dir_.file("by-script")); }));
}

// The line is a std::string so that it can hold a NUL character, which one row of the table needs.
struct RefusalCase {
    std::string line;
    int code;
};

// googletest calls this to print a parameter. The cut at 60 characters keeps the rows with 200000
// characters out of the output.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << '"' << c.line.substr(0, 60) << (c.line.size() > 60 ? "...\"" : "\"");
}

class LauncherRefuses : public Launcher, public testing::WithParamInterface<RefusalCase> {};

// Sets up a file without execute permission, an executable file of no known format, and a folder,
// which the rows name as programs.
TEST_P(LauncherRefuses, ReportsNotStartedAtOnceAndRunsNothing) {
    writeFile(dir_.file("plain"), "touch ran\n");
    ::chmod(dir_.file("plain").c_str(), 0644);
    writeFile(dir_.file("garbage"), std::string("\x01\x02\x03\x04 not a program", 21));
    ::chmod(dir_.file("garbage").c_str(), 0755);
    ::mkdir(dir_.file("folder").c_str(), 0755);

    EXPECT_EQ(launch(GetParam().line), GetParam().code) << GetParam().line;
    // Many rows would create this file if any part of them ran, even where the line is refused for
    // a later part.
    EXPECT_FALSE(test::exists(dir_.file("ran")));
}

// The row with a NUL gives its length, 11, because the string would otherwise end at "touch ran"
// and be a valid line. The rows with 200000 characters exceed what Linux takes as one argument,
// 131072 bytes with 4 KiB pages, once as a plain line and once as a shell line. "./plain/x" goes
// through a regular file as if it were a folder, which has a code of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherRefuses,
    testing::Values(
        RefusalCase{"", kLaunchFileNotFound}, RefusalCase{"    ", kLaunchFileNotFound},
        RefusalCase{"\t \t", kLaunchFileNotFound},
        RefusalCase{"no-such-program-of-quorel ran", kLaunchFileNotFound},
        RefusalCase{"EXITQUOREL", kLaunchFileNotFound},
        RefusalCase{"/no/such/dir/prog ran", kLaunchFileNotFound},
        RefusalCase{"./plain", kLaunchAccessDenied}, RefusalCase{"./folder", kLaunchAccessDenied},
        RefusalCase{"./plain/x", kLaunchPathNotFound}, RefusalCase{"./garbage", kLaunchBadFormat},
        RefusalCase{"touch \"ran", kLaunchBadFormat}, RefusalCase{"touch ran\\", kLaunchBadFormat},
        RefusalCase{"\"\" ran", kLaunchFileNotFound},
        RefusalCase{std::string("touch ran\0x", 11), kLaunchBadFormat},
        RefusalCase{"touch ran " + std::string(200000, 'x'), kLaunchOutOfResources},
        RefusalCase{"touch ran; echo " + std::string(200000, 'x'), kLaunchOutOfResources}),
    [](const auto& row) { return test::paramName(row.param.line.substr(0, 40), true); });

TEST_F(Launcher, ALineNotStartedSaysWhyNamingTheProgramAsTheLineNamesIt) {
    writeFile(dir_.file("plain"), "touch ran\n");
    ::chmod(dir_.file("plain").c_str(), 0644);
    writeFile(dir_.file("garbage"), std::string("\x01\x02\x03\x04 not a program", 21));
    ::chmod(dir_.file("garbage").c_str(), 0755);
    for (const auto& [line, reason] :
         {std::pair{"no-such-program-of-quorel ran", "no-such-program-of-quorel was not found"},
          std::pair{"./plain", "./plain cannot be run: Permission denied"},
          std::pair{"./garbage x", "./garbage cannot be run: Exec format error"},
          std::pair{"touch \"ran", "The command line has an unbalanced quote"}}) {
        // Calls launchLine directly because launch hands back only the code. Nothing is kept for
        // TearDown, as none of these lines should start.
        EXPECT_EQ(launchLine(line, dir_.path()).reason, reason) << line;
    }
}

TEST_F(Launcher, ChildHasOnlyItsStandardDescriptorsAndItsOwnSession) {
    // A descriptor without close-on-exec, as a toolkit leaves them.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Below 3 it would take the place of a standard descriptor, and the comparison with 0, 1 and 2
    // could not show a leak.
    ASSERT_GE(leaked, 3);
    // A blocked and an ignored signal, which the child must not inherit.
    sigset_t usr1, before;
    // Blocked signals pass through fork and exec, and so do ignored ones, while handlers do not.
    // If inherited, SIGUSR1 (10 on x86) would show as 0x200 in SigBlk and SIGUSR2 (12) as 0x800 in
    // SigIgn.
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &usr1, &before), 0);
    const auto oldUsr2 = std::signal(SIGUSR2, SIG_IGN);

    writeProbe();
    const pid_t pid = launchProbe("./probe");

    // Restored only after launchProbe has returned, so the signals and the open descriptor were in
    // place during the start.
    std::signal(SIGUSR2, oldUsr2);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(leaked);

    const std::string proc = "/proc/" + std::to_string(pid);
    std::set<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
        fds.insert(entry.path().filename().string());
    }
    EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(linkTarget(proc + "/fd/0"), "/dev/null");
    EXPECT_EQ(linkTarget(proc + "/fd/1"), linkTarget("/proc/self/fd/1"));
    EXPECT_EQ(linkTarget(proc + "/fd/2"), linkTarget("/proc/self/fd/2"));
    EXPECT_EQ(linkTarget(proc + "/cwd"), dir_.path());

    // The session id equals the pid only for the process that leads the session.
    EXPECT_EQ(::getsid(pid), pid) << "not a session of its own";
    EXPECT_EQ(usableSignalsIn(pid, "SigBlk"), "0000000000000000")
        << "a signal a program can use is blocked";
    EXPECT_EQ(usableSignalsIn(pid, "SigIgn"), "0000000000000000")
        << "a signal a program can use is ignored";
    // The exit watch the launcher keeps is this program's.
    ASSERT_EQ(launches_.size(), 1u);
    // The fdinfo entry of a pidfd has a "Pid:" line naming its process. For another kind of
    // descriptor the line is absent, pidLine stays empty and the comparison fails.
    std::istringstream watch(
        readFile("/proc/self/fdinfo/" + std::to_string(launches_[0].exitWatch.get())));
    std::string pidLine;
    for (std::string line; std::getline(watch, line);)
        if (line.rfind("Pid:", 0) == 0) pidLine = line;
    EXPECT_EQ(pidLine, "Pid:\t" + std::to_string(pid));
}

TEST_F(Launcher, ShellLineChildHasOnlyItsStandardDescriptors) {
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    // The semicolon and the redirection need a shell. It replaces itself with sleep, so the
    // descriptors and session seen below are the ones the shell was given.
    const pid_t pid = launchProbe("echo $$ > pid; exec sleep 60");
    ::close(leaked);
    std::set<std::string> fds;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        fds.insert(entry.path().filename().string());
    }
    EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(::getsid(pid), pid);
}

TEST_F(Launcher, RelativeProgramsComeFromHomeAndPwdNamesTheStartFolder) {
    ::mkdir(dir_.file("tools").c_str(), 0755);
    // The script writes to "part" and then renames it, so "out.<tag>" is complete as soon as it
    // exists. The lines share "part", which works because each result is awaited before the next
    // launch.
    writeFile(dir_.file("tools/t4"),
              "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$PWD\" \"$QUOREL_MARK\" \"$@\"; } > " +
                  dir_.file("part") + " && mv " + dir_.file("part") + " " + dir_.file("out.$1") +
                  "\n");
    ::chmod(dir_.file("tools/t4").c_str(), 0755);
    // The launcher's environment reaches the program, except PWD.
    ::setenv("QUOREL_MARK", "mark", 1);
    ::setenv("PWD", "/somewhere/else", 1);
    // pwd -P prints the path with symbolic links resolved, so the expected folder is resolved too.
    const std::string folder = std::filesystem::canonical(dir_.file("tools")).string();
    for (const std::string line :
         {"tools/t4 direct", "tools/t4 shell >/dev/null", "./tools/t4 dot"}) {
        SCOPED_TRACE(line);
        // Takes the second word of the line. In "tools/t4 shell >/dev/null" the blanks are at 8
        // and 14, so it is the 5 characters from 9, "shell". Without a second blank, find gives
        // npos, the length becomes huge and substr takes the rest, "direct".
        const std::string tag = line.substr(
            line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
        // The folder as the folder step gives it, with its trailing ".".
        EXPECT_EQ(launch(line, dir_.file("tools") + "/."), kLaunchStarted);
        const std::string out = dir_.file("out." + tag);
        EXPECT_TRUE(waitFor([&] { return test::exists(out); }));
        EXPECT_EQ(readFile(out), folder + "\n" + folder + "\nmark\n" + tag + "\n");
    }
    ::unsetenv("QUOREL_MARK");
}

// The launcher's own startup id and activation token were its own start's:
// the program gets the launch's activation in their place, or neither.
TEST_F(Launcher, TheProgramGetsTheLaunchsActivationNotTheLaunchersOwn) {
    ::setenv("DESKTOP_STARTUP_ID", "launcher-own_TIME1", 1);
    ::setenv("XDG_ACTIVATION_TOKEN", "launcher-own", 1);
    // "${NAME-unset}" without a colon puts in the word only when the variable is absent. One that
    // is set but empty prints as nothing, so it cannot pass for a removed one.
    writeFile(dir_.file("record"),
              "#!/bin/sh\nprintf '%s|%s\\n' \"${DESKTOP_STARTUP_ID-unset}\" "
              "\"${XDG_ACTIVATION_TOKEN-unset}\" > " +
                  dir_.file("part.$1") + " && mv " + dir_.file("part.$1") + " " +
                  dir_.file("out.$1") + "\n");
    ::chmod(dir_.file("record").c_str(), 0755);
    struct Case {
        std::string tag;
        std::vector<std::string> activation;
        std::string seen;
    };
    // The x11 row passes only the startup id, so the launcher's own token must go although nothing
    // replaces it.
    for (const Case& c : std::vector<Case>{
             {"none", {}, "unset|unset\n"},
             {"x11", {"DESKTOP_STARTUP_ID=quorel/a/1-2-h_TIME77"}, "quorel/a/1-2-h_TIME77|unset\n"},
             {"wayland", {"XDG_ACTIVATION_TOKEN=t0k", "DESKTOP_STARTUP_ID=t0k"}, "t0k|t0k\n"}}) {
        SCOPED_TRACE(c.tag);
        ProcessEnvironment environment;
        // launch takes no activation, so launchDetached is called here and the result is put into
        // launches_ by hand for TearDown to reap.
        Launch launched =
            launchDetached(readCommandLine(dir_.file("record") + " " + c.tag, environment),
                           dir_.path(), c.activation);
        EXPECT_EQ(launched.code, kLaunchStarted) << launched.reason;
        launches_.push_back(std::move(launched));
        const std::string out = dir_.file("out." + c.tag);
        EXPECT_TRUE(waitFor([&] { return test::exists(out); }));
        EXPECT_EQ(readFile(out), c.seen);
    }
    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("XDG_ACTIVATION_TOKEN");
}

TEST_F(Launcher, ALineThatCannotBeReadRunsNothingOfIt) {
    // The last two lines name their program through a command substitution, so merely expanding
    // the name would run touch. The length 13 keeps the text after the NUL; cut there, the line
    // would be a valid "touch ran".
    for (const std::string& line :
         {std::string("touch ran; echo 'x"), std::string("touch ran \\"),
          std::string("touch ran\0; x", 13), std::string("$(touch ran)/x"),
          std::string("`touch ran`/x y")}) {
        EXPECT_EQ(launch(line), kLaunchBadFormat) << line;
    }
    // A started shell would have made it by now, long before this bound.
    EXPECT_FALSE(waitFor([&] { return test::exists(dir_.file("ran")); }, 300ms));
}

}  // namespace
}  // namespace quorel::os
