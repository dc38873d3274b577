/*
 * Lets tests that run as root start their programs under an unprivileged id, and prepares the
 * files those programs need. The command prefix and the change of owner act only under root and
 * leave things as they are otherwise, so callers use them without asking. Copies and session
 * folders get open permissions in either case. The last function talks to an input tool over two
 * descriptors, one line each way.
 */
#include "wayland/support/session_user.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The same number is written out in the setpriv arguments below; the two must stay equal, or the
// files would belong to another user than the one that runs.
constexpr uid_t kSessionUser = 65534;

bool runAsRoot() { return ::geteuid() == 0; }

constexpr fs::perms kEveryoneEnters = fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec;

}  // namespace

std::vector<std::string> asSessionUser(std::vector<std::string> argv) {
    if (!runAsRoot()) return argv;
    // The supplementary groups are cleared too, as root's groups would otherwise stay with the
    // process. setpriv then replaces itself with the command, so the process started is the
    // command itself.
    std::vector<std::string> prefixed = {"setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups"};
    prefixed.insert(prefixed.end(), argv.begin(), argv.end());
    return prefixed;
}

void giveToSessionUser(const std::string& path) {
    if (!runAsRoot()) return;
    if (::chown(path.c_str(), kSessionUser, kSessionUser) != 0)
        throw std::runtime_error("chown " + path + " failed");
    if (!fs::is_directory(path)) return;
    // lchown changes a symbolic link itself, so a link inside the folder does not hand over a file
    // outside it.
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (::lchown(entry.path().c_str(), kSessionUser, kSessionUser) != 0)
            throw std::runtime_error("chown " + entry.path().string() + " failed");
}

std::string copyExecutable(const std::string& from, const std::string& folder) {
    const std::string to = folder + "/" + fs::path(from).filename().string();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, kEveryoneEnters);
    return to;
}

std::string copyProgram(const std::string& program, const std::string& folder) {
    const std::string copy = copyExecutable(program, folder);
    // The program's resident part and GIO's module lie in the folder below it.
    const fs::path built = fs::path(program).parent_path();
    // The copies keep the place they have in the build folder, relative to the program.
    const std::string modules = folder + "/quorel-modules";
    fs::create_directories(modules);
    fs::permissions(modules, kEveryoneEnters);
    copyExecutable((built / "quorel-modules" / "quorel").string(), modules);
    copyExecutable((built / "quorel-modules" / "quorel-gio.so").string(), modules);
    return copy;
}

std::string makeSessionRoot(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the pattern is the real path from here on.
    // It makes the folder for its owner alone, which is why the permissions are widened next.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fs::permissions(pattern, kEveryoneEnters);
    return pattern;
}

void askTool(int commands, int answers, const std::string& line) {
    const std::string text = line + "\n";
    if (::write(commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("the input tool took no command");
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (answer.find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the input tool did not answer " + line);
        // The short poll lets the deadline be looked at about ten times a second. The read runs
        // even when the poll found nothing, so the descriptor must be non-blocking; no data and no
        // writer yet both count as no answer so far.
        pollfd ready{answers, POLLIN, 0};
        ::poll(&ready, 1, 100);
        char buffer[64];
        const ssize_t got = ::read(answers, buffer, sizeof buffer);
        if (got > 0) answer.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace quorel::wayland_test
