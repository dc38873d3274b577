#include "platform/qt/instance_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

namespace quorel {

struct InstanceServer::Connection {
    unsigned long long serial = 0;  // the order of arrival
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QTimer> silence;
    std::string received;
};

InstanceServer::InstanceServer(std::unique_ptr<os::ListeningSocket> socket, Handler handler,
                               QObject* parent)
    : QObject(parent), socket_(std::move(socket)), handler_(std::move(handler)) {
    listening_ = new QSocketNotifier(socket_->fd(), QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, [this] { acceptAll(); });
}

InstanceServer::~InstanceServer() {
    while (!connections_.empty()) drop(connections_.begin()->first);
}

void InstanceServer::acceptAll() {
    for (int taken = 0; taken < kAcceptsPerTurn;) {
        const int fd = ::accept4(socket_->fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors: the connection that has said nothing the
            // longest makes room, or the socket would stay readable and its
            // newest clients, a real request among them, would never be taken.
            if ((errno == EMFILE || errno == ENFILE) && dropOldest()) continue;
            return;  // EAGAIN: all taken; anything else: tried again at the next connection
        }
        ++taken;
        if (!os::peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->serial = ++arrivals_;
        connection->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->readable.get(), &QSocketNotifier::activated, this,
                [this, fd] { readFrom(fd); });
        connection->silence = std::make_unique<QTimer>();
        connection->silence->setSingleShot(true);
        connect(connection->silence.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        connection->silence->start(kSilenceMs);
        connections_.emplace(fd, std::move(connection));
    }
}

bool InstanceServer::dropOldest() {
    if (connections_.empty()) return false;
    auto oldest = connections_.begin();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if (it->second->serial < oldest->second->serial) oldest = it;
    drop(oldest->first);
    return true;
}

void InstanceServer::readFrom(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    char buffer[os::kLongestRequest];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        drop(fd);
        return;
    }
    connection.received.append(buffer, static_cast<size_t>(n));
    const auto end = connection.received.find('\n');
    if (end == std::string::npos) {
        // Junk is closed at once, not left to hold its descriptor.
        if (!os::beginsARequest(connection.received)) drop(fd);
        return;
    }
    const std::optional<os::Request> request =
        end + 1 == connection.received.size() ? os::parseRequest(connection.received.substr(0, end))
                                              : std::nullopt;
    if (!request) {
        drop(fd);
        return;
    }
    const std::string answer = handler_(*request) + "\n";
    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
}

void InstanceServer::drop(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    // Called from the connection's own notifier or timer: they go once
    // their signal has returned, switched off before the descriptor closes.
    std::unique_ptr<Connection> connection = std::move(found->second);
    connections_.erase(found);
    connection->readable->setEnabled(false);
    connection->readable.release()->deleteLater();
    connection->silence->stop();
    connection->silence.release()->deleteLater();
    ::close(fd);
}

}  // namespace quorel
