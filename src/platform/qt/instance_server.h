#pragma once
// The running instance's end of its channel: it accepts connections on the
// listening socket from the event loop, takes one request line from each
// connection of this user and hands it to the handler, whose answer goes back.
//
// What a client can do is bounded: a peer of another user is dropped at
// once; a connection is closed without an answer as soon as what it sent
// can no longer become a request line, and when it stays silent for two
// seconds. However many connections are open, each is read as it speaks, so
// that idle ones cannot crowd a request out: only when the process has no
// descriptor left does the oldest give way to a new one. A turn of the event
// loop takes a bounded number of new connections, so that a flood of them
// holds up nothing else. Nothing but the parsed request reaches the handler.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/linux/instance_channel.h"

class QSocketNotifier;
class QTimer;

namespace quorel {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // The handler's text is the answer sent back ("ok", "busy"). It answers
    // at once: work that may open a dialog is queued by it, so that no
    // client waits on a user.
    using Handler = std::function<std::string(const os::Request&)>;
    InstanceServer(std::unique_ptr<os::ListeningSocket> socket, Handler handler,
                   QObject* parent = nullptr);
    ~InstanceServer() override;

    static constexpr int kSilenceMs = 2000;
    // New connections taken in one turn of the event loop; the rest wait in
    // the socket's backlog for the next.
    static constexpr int kAcceptsPerTurn = 64;

private:
    struct Connection;
    void acceptAll();
    void readFrom(int fd);
    void drop(int fd);
    bool dropOldest();

    std::unique_ptr<os::ListeningSocket> socket_;
    Handler handler_;
    QSocketNotifier* listening_ = nullptr;
    std::map<int, std::unique_ptr<Connection>> connections_;
    unsigned long long arrivals_ = 0;
};

}  // namespace quorel
