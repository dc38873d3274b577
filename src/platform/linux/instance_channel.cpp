#include "platform/linux/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/descriptor.h"

namespace quorel::os {

namespace {

std::runtime_error systemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

bool isPrivateDirectoryOfThisUser(const std::string& path) {
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0077) == 0;
}

// A sockaddr_un for the path; false when the path is too long for one.
bool socketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

using Clock = std::chrono::steady_clock;

// Waits until the descriptor is ready for the events or the deadline passes.
bool waitUntilReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

}  // namespace

std::optional<std::string> runtimeFolderFault(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return "cannot be used: " + std::string(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return std::string("is not a folder");
    if (st.st_uid != ::geteuid())
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 0022) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is writable by other users (mode ") + mode + ")";
    }
    return std::nullopt;
}

RuntimeFolder runtimeFolder() {
    RuntimeFolder folder;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string own = "/tmp/quorel-" + std::to_string(::geteuid());
    if (xdg != nullptr && xdg[0] != '\0') {
        std::optional<std::string> fault;
        std::string resolved;
        if (xdg[0] != '/') {
            fault = "is not an absolute path";
        } else if (char* real = ::realpath(xdg, nullptr)) {
            resolved = real;
            std::free(real);
            fault = runtimeFolderFault(resolved);
        } else {
            fault = "cannot be used: " + std::string(std::strerror(errno));
        }
        if (!fault) {
            folder.path = resolved;
            return folder;
        }
        folder.warning =
            "XDG_RUNTIME_DIR " + std::string(xdg) + " " + *fault + "; using " + own + " instead";
    }
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        throw systemError("Cannot create the folder " + own, errno);
    // Made by someone else before us, or opened to others: not private.
    if (!isPrivateDirectoryOfThisUser(own))
        throw std::runtime_error("The folder " + own +
                                 " is not a private folder of this user; set XDG_RUNTIME_DIR");
    folder.path = own;
    return folder;
}

namespace {

std::optional<std::string> variable(const char* name) {
    const char* const value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Something listens on the socket: a connection is made (or waits in a
// full backlog) and closed at once. A socket file left by a compositor
// that died refuses.
bool somethingListens(const std::string& path) {
    sockaddr_un address{};
    if (!socketAddress(path, address)) return false;
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    int connected = 0;
    do {
        connected =
            ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    return connected == 0 || errno == EAGAIN;
}

}  // namespace

std::string sessionName(const SessionVariables& variables) {
    const std::string wayland = variables.waylandDisplay.value_or("");
    std::string runtime = variables.runtimeDirectory.value_or("");
    while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    // Where the Wayland library looks for it: a path as it is, a name in
    // the runtime folder (none without one).
    std::string socket;
    if (wayland.starts_with('/')) {
        socket = wayland;
    } else if (!wayland.empty() && runtime.starts_with('/')) {
        socket = runtime + "/" + wayland;
    }
    if (!socket.empty() && somethingListens(socket)) {
        // The same compositor by its path or by its name is one session.
        const std::string folder = runtime + "/";
        if (!runtime.empty() && wayland.starts_with(folder) &&
            wayland.find('/', folder.size()) == std::string::npos)
            return wayland.substr(folder.size());
        return wayland;
    }
    const std::string display = variables.display.value_or("");
    return display.empty() ? "none" : display;
}

std::string sessionName() {
    return sessionName(SessionVariables{variable("WAYLAND_DISPLAY"), variable("DISPLAY"),
                                        variable("XDG_RUNTIME_DIR")});
}

InstancePaths instancePaths(const std::string& runtimeDirectory, const std::string& session) {
    std::string tag = session;
    // ":0.0" and ":0" are the same display: drop the screen number.
    if (const auto colon = tag.rfind(':'); colon != std::string::npos) {
        if (const auto dot = tag.find('.', colon); dot != std::string::npos) tag.erase(dot);
    }
    for (char& c : tag) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    const std::string base = runtimeDirectory + "/quorel-" + tag;
    return {base + ".socket", base + ".lock"};
}

std::optional<InstanceLock> InstanceLock::tryAcquire(const std::string& path) {
    // The holder removes the file when it ends: a lock taken on a file that
    // was removed (or replaced) meanwhile is no lock, and is taken anew.
    for (;;) {
        Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd.get() < 0) throw systemError("Cannot open the lock file " + path, errno);
        struct stat st = {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            throw std::runtime_error("The lock file " + path + " is not this user's");
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return std::nullopt;
            if (errno != EINTR) throw systemError("Cannot lock " + path, errno);
        }
        struct stat now = {};
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            return InstanceLock(fd.release(), path);
    }
}

InstanceLock::~InstanceLock() { release(); }

// The file goes while it is still locked, so that no other process locks
// it meanwhile; the kernel releases the lock with the descriptor.
void InstanceLock::release() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

ListeningSocket::ListeningSocket(std::string path) : path_(std::move(path)) {
    sockaddr_un address{};
    if (!socketAddress(path_, address))
        throw std::runtime_error("The socket path " + path_ + " is too long");
    struct stat st = {};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            throw std::runtime_error(path_ + " is not a socket of this user; it is left as it is");
        // The lock is ours, so the instance that made this socket has ended.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            throw systemError("Cannot replace the stale socket " + path_, errno);
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw systemError("Cannot make a socket", errno);
    // Only this user may connect: the file is made with mode 0600. The
    // program has no other thread yet, so the mask is changed for no one else.
    const mode_t oldMask = ::umask(0177);
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(oldMask);
    if (bound != 0) throw systemError("Cannot bind the socket " + path_, bindError);
    if (::listen(fd.get(), SOMAXCONN) != 0) throw systemError("Cannot listen on " + path_, errno);
    if (::lstat(path_.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    fd_ = fd.release();
}

ListeningSocket::~ListeningSocket() {
    // Remove the file only when it is still ours; a later instance may have
    // replaced it.
    struct stat st = {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

bool peerIsThisUser(int connectedFd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return size == sizeof peer && peer.uid == ::geteuid();
}

std::optional<Request> parseRequest(std::string_view line) {
    if (line == "quit") return Request{Request::Kind::Quit, 0};
    if (line == "hello") return Request{Request::Kind::Hello, 0};
    if (line.size() == 6 && line.substr(0, 5) == "menu " && line[5] >= '1' && line[5] <= '3')
        return Request{Request::Kind::Menu, line[5] - '0'};
    return std::nullopt;
}

std::string requestLine(const Request& request) {
    switch (request.kind) {
        case Request::Kind::Menu:
            return "menu " + std::to_string(request.menu) + "\n";
        case Request::Kind::Quit:
            return "quit\n";
        case Request::Kind::Hello:
            break;
    }
    return "hello\n";
}

bool beginsARequest(std::string_view received) {
    for (const std::string_view line : {"menu 1", "menu 2", "menu 3", "quit", "hello"})
        if (line.starts_with(received)) return true;
    return false;
}

SendResult sendRequest(const std::string& socketPath, const Request& request,
                       std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    sockaddr_un address{};
    if (!socketAddress(socketPath, address)) return {SendResult::Kind::NoInstance, {}};
    struct stat st = {};
    if (::lstat(socketPath.c_str(), &st) != 0) return {SendResult::Kind::NoInstance, {}};
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return {SendResult::Kind::Foreign, {}};

    // Non-blocking, so that a full backlog makes the wait bounded.
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return {SendResult::Kind::NoInstance, {}};
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN && errno != EINTR) return {SendResult::Kind::NoInstance, {}};
        if (Clock::now() >= deadline) return {SendResult::Kind::NoAnswer, {}};
        ::poll(nullptr, 0, 20);
    }
    if (!peerIsThisUser(fd.get())) return {SendResult::Kind::Foreign, {}};

    const std::string line = requestLine(request);
    if (::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(line.size()))
        return {SendResult::Kind::NoAnswer, {}};

    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < kLongestRequest) {
        if (!waitUntilReady(fd.get(), POLLIN, deadline)) return {SendResult::Kind::NoAnswer, {}};
        char buffer[kLongestRequest];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {SendResult::Kind::NoAnswer, {}};
        answer.append(buffer, static_cast<size_t>(n));
    }
    const auto end = answer.find('\n');
    if (end == std::string::npos) return {SendResult::Kind::NoAnswer, {}};
    return {SendResult::Kind::Answered, answer.substr(0, end)};
}

}  // namespace quorel::os
