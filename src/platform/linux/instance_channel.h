#pragma once
// The channel through which the launcher runs once per user and session and
// is driven from outside: a local (Unix) stream socket and a lock file in
// the user's runtime folder.
//
// Calling sequence, for the program's start:
//   const InstancePaths paths = instancePaths(runtimeFolder().path, sessionName());
//   auto lock = InstanceLock::tryAcquire(paths.lock);   // held for the whole run
//   if (!lock) ... another start holds it: send it "hello" and exit 0
//   ListeningSocket socket(paths.socket);               // a stale socket is taken over
//   ... accept connections, check each peer with peerIsThisUser(), readRequest()
// For --menu and --quit: sendRequest(paths.socket, ...), which never starts anything.
//
// Why a lock beside the socket: the lock is held by a running instance and
// released by the kernel when it dies, so a socket file found while holding
// it is stale for certain, and two starts at the same moment cannot both
// become the instance.
//
// Error handling: the constructors and runtimeFolder() throw
// std::runtime_error with a message for the user; sendRequest reports how it
// ended as a value.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorel::os {

// Why a folder may not hold the instance's socket and lock, or nothing when
// it may: it must be a folder (a symbolic link is followed) of this user that
// no one else may write to, or another user could make the socket or the lock
// first and so keep the program from starting, or stand in for it. Others may
// read it: the socket and the lock are this user's alone (mode 0600).
std::optional<std::string> runtimeFolderFault(const std::string& path);

struct RuntimeFolder {
    std::string path;
    // Why XDG_RUNTIME_DIR was set but not used, as one line for standard
    // error; empty when it was used or is unset or empty.
    std::string warning;
};
// $XDG_RUNTIME_DIR when it is an absolute path without a fault, as the
// folder it leads to (a link changed after the check moves nothing); else
// the private folder /tmp/quorel-<uid>, made with mode 0700 when missing.
// Throws when that folder exists but is not this user's private folder.
RuntimeFolder runtimeFolder();

// What names the session, as the environment has it (nothing: unset).
struct SessionVariables {
    std::optional<std::string> waylandDisplay;    // WAYLAND_DISPLAY
    std::optional<std::string> display;           // DISPLAY
    std::optional<std::string> runtimeDirectory;  // XDG_RUNTIME_DIR
};

// The session the program shows on, which names its instance: the Wayland
// compositor when WAYLAND_DISPLAY names a socket that a compositor listens
// on (its name as given, a path in the runtime folder as the bare name),
// else DISPLAY, else "none". A compositor is the session whether the
// program runs on it or on its XWayland (a compositor without the layer
// shell), and sway and mutter hand their XWayland's DISPLAY to every
// program they start while a script or a service may lack it: beside a
// listening compositor DISPLAY says nothing more. Decided from the
// environment and one connection that is closed at once, without speaking
// Wayland, so that the front (app/front_main.cpp) finds the instance as
// the resident program names it.
std::string sessionName(const SessionVariables& variables);
// The same, of this process's environment.
std::string sessionName();

struct InstancePaths {
    std::string socket;
    std::string lock;
};
// The socket and lock of one session: "quorel-<session>.socket" and
// ".lock"; an X display's screen number is dropped (":0.0" is ":0") and every
// character that is not a letter, digit, '.', '_' or '-' becomes '_'.
InstancePaths instancePaths(const std::string& runtimeDirectory, const std::string& session);

// An exclusive lock on a file, held while the object lives.
class InstanceLock {
public:
    // The lock, or nothing when another process holds it. Throws when the
    // file cannot be opened or is not this user's. The file is removed when
    // the lock is released.
    static std::optional<InstanceLock> tryAcquire(const std::string& path);
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    const std::string& path() const { return path_; }

private:
    InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    void release();
    int fd_ = -1;
    std::string path_;
};

// A listening socket at the path, non-blocking, mode 0600, with the longest
// backlog the system allows, so that a crowd of connections the instance has
// not yet taken makes no client wait for room. Call it while
// holding the InstanceLock: a socket file of this user found there is left
// from an instance that died and is replaced. Throws when something else
// lies at the path (another user's socket, a file that is not a socket), or
// when the socket cannot be made. The socket file is removed at destruction
// when it is still the one made here.
class ListeningSocket {
public:
    explicit ListeningSocket(std::string path);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

// Whether the process at the other end of a connected local socket runs as
// this user (the kernel's peer credentials, SO_PEERCRED).
bool peerIsThisUser(int connectedFd);

// What a client may ask, one line each: "menu 1" to "menu 3", "quit", "hello".
struct Request {
    enum class Kind { Menu, Quit, Hello };
    Kind kind = Kind::Hello;
    int menu = 0;  // 1 to 3 for Kind::Menu
    friend bool operator==(const Request&, const Request&) = default;
};
// The longest line a client may send, its line feed included.
inline constexpr std::size_t kLongestRequest = 16;
// The request a line spells exactly (without its line feed), or nothing.
std::optional<Request> parseRequest(std::string_view line);
// The line a client sends for the request, line feed included.
std::string requestLine(const Request& request);
// Whether the bytes received so far may still become a request line: the
// start of one, its line feed not yet come.
bool beginsARequest(std::string_view received);

struct SendResult {
    enum class Kind {
        Answered,    // the instance answered with `answer`
        NoInstance,  // nothing listens at the path
        Foreign,     // the socket or its server is not this user's: nothing was sent
        NoAnswer,    // connected, but no answer came within the bound
    };
    Kind kind = Kind::NoInstance;
    std::string answer;  // "ok" or "busy" when answered
};
// Connects to the instance, checks that it is this user's, sends the request
// and waits for its one-line answer within the bound.
SendResult sendRequest(const std::string& socketPath, const Request& request,
                       std::chrono::milliseconds bound);

}  // namespace quorel::os
